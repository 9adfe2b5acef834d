/*
 * Builds two fixed lists of file kinds, each as a function-local static on first use, and the
 * named accessors index them by enums in the same order. A FileType turns its extension into
 * lower- and upper-case patterns for dialog filters, and FileTypeFilter joins several kinds with
 * ";;". Matching compares the text after the last period of the last path component, ignoring
 * case; macType is always empty here, so IsModelFile rests on the CIF extension.
 */
#include "platform/FileTypes.h"

#include <cstddef>

namespace {

FileType Make(const char* name, const char* ext, const char* type, const char* creator) {
  FileType t;
  t.Name = name;
  t.Extensions = ext;
  t.MacType = type;
  t.MacCreator = creator;
  return t;
}

// Member order is the build order; the accessors index into it.
enum : std::size_t { kWorkSheet1, kCIF };
// Each index must equal the position of its entry in Pictures(): kJPEG is 2, the third entry.
// Inserting an entry means shifting every later enumerator.
enum : std::size_t { kBitmap, kGIF, kJPEG, kPNG, kTIFF, kPICT, kTextFile, kGFX, kPFM, kCSV };

const std::vector<FileType>& Documents() {
  // Built once on the first call; Initialize only forces that first call, and later calls return
  // the same vector.
  static const std::vector<FileType> members = {
      Make("WorkSheet1", ".WS1", "*WS1", "EM*1"),
      Make("CIF", ".cif", "TEXT", ""),
  };
  return members;
}

const std::vector<FileType>& Pictures() {
  static const std::vector<FileType> members = {
      Make("BMP", ".bmp", "BMPf", "ogle"),
      Make("GIF", ".gif", "GIFf", "prvw"),
      Make("JPEG", ".jpg", "JPEG", "prvw"),
      Make("PNG", ".png", "PNGf", "ogle"),
      Make("TIFF", ".tif", "TIFF", "????"),
      Make("PICT", ".pct", "PICT", "ttxt"),
      Make("Text File", ".txt", "TEXT", "????"),
      Make("GFX", ".gfx", "GFX", "?????"),
      Make("Portable Floatmap File", ".pfm", "", ""),
      Make("Comma Separated Values File", ".csv", "", ""),
  };
  return members;
}

}  // namespace

std::vector<std::string> FileType::Patterns() const {
  std::vector<std::string> patterns;
  std::string lower, upper;
  for (char c : Extensions) {
    lower += platform::AsciiLower(c);
    upper += platform::AsciiUpper(c);
  }
  patterns.push_back("*" + lower);
  // For ".WS1" the patterns are "*.ws1" and "*.WS1", and CIF gives "CIF (*.cif *.CIF)". An
  // extension with no letters yields a single pattern.
  if (upper != lower) patterns.push_back("*" + upper);
  return patterns;
}

std::string FileType::ToString() const {
  std::string text = Name + " (";
  const auto patterns = Patterns();
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (i > 0) text += ' ';
    text += patterns[i];
  }
  return text + ")";
}

bool FileType::Matches(std::string_view path) const {
  return platform::EqualsIgnoringCase(platform::NameExtension(path), Extensions);
}

std::string FileTypeFilter::ToString() const {
  std::string text;
  for (std::size_t i = 0; i < Types.size(); ++i) {
    if (i > 0) text += ";;";
    text += Types[i].ToString();
  }
  return text;
}

FileTypeFilter operator+(const FileTypeFilter& filter, const FileType& type) {
  FileTypeFilter joined = filter;
  joined.Types.push_back(type);
  return joined;
}

FileTypeFilter operator+(const FileType& first, const FileType& second) {
  // The first kind becomes a one-kind filter, so JPEG() + PNG() + TIFF() builds left to right in
  // that order.
  return FileTypeFilter(first) + second;
}

namespace FileTypes1 {
void Initialize() { (void)Documents(); }
const FileType& CIF() { return Documents()[kCIF]; }
const std::vector<FileType>& Members() { return Documents(); }
}  // namespace FileTypes1

namespace typesFiles {
void Initialize() { (void)Pictures(); }
const FileType& JPEG() { return Pictures()[kJPEG]; }
const FileType& PNG() { return Pictures()[kPNG]; }
const FileType& TIFF() { return Pictures()[kTIFF]; }
const FileType& PICT() { return Pictures()[kPICT]; }
const std::vector<FileType>& Members() { return Pictures(); }
}  // namespace typesFiles

namespace platform {

std::string macType(std::string_view) { return {}; }

bool SetMacTypeCreator(std::string_view, std::string_view, std::string_view) { return true; }

std::string NameExtension(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  // Only '/' splits components, so "/a.b/c" gives "". "/x/y.tar.gz" gives ".gz", and ".bashrc"
  // gives the whole name, since its period is at position 0.
  return std::string(name.substr(dot));
}

bool IsModelFile(std::string_view path) {
  // macType always returns empty here, so the result depends on the extension test.
  if (EqualsIgnoringCase(macType(path), "TEXT")) return true;
  return EqualsIgnoringCase(NameExtension(path), FileTypes1::CIF().Extensions);
}

}  // namespace platform

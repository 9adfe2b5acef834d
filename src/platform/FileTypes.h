#pragma once
// The kinds of files the program deals with, in two sets built once at
// start-up: FileTypes1 (the documents it reads) and typesFiles (pictures and
// a few other kinds).  Each kind has a name, one extension (leading dot
// included) and the classic Mac OS type and creator codes.
//
// Linux files carry no Mac type or creator: platform::macType reports an
// empty type for every file, and platform::SetMacTypeCreator does nothing and
// succeeds.  Codes that are not four characters long ("GFX", "?????") are
// kept exactly as given; nothing on this platform needs them padded.
#include "platform/Text.h"

#include <string>
#include <string_view>
#include <vector>

// One kind of file.
struct FileType {
  std::string Name;
  std::string Extensions;  // one extension, leading dot included
  std::string MacType;     // empty where none is set
  std::string MacCreator;  // empty where none is set

  // The string form, usable as the filter of an open or save dialog and as
  // the kind of file a window accepts by drop: "Name (*.ext *.EXT)".  The
  // pattern is listed in lower and upper case, since Linux file names are
  // case-sensitive and the program compares extensions without regard to case.
  std::string ToString() const;
  // The file-name patterns of the string form ("*.ext", "*.EXT").
  std::vector<std::string> Patterns() const;
  // True when the extension of the file's name (from its last period) equals
  // Extensions, letter case ignored.
  bool Matches(std::string_view path) const;
};

// Several kinds joined into one filter, in the order they were joined.
class FileTypeFilter {
public:
  FileTypeFilter() = default;
  FileTypeFilter(const FileType& type) : Types{type} {}  // NOLINT: implicit on purpose

  // The string forms of the kinds joined with ";;", the separator of Qt's
  // file-dialog filters.
  std::string ToString() const;

  std::vector<FileType> Types;
};

FileTypeFilter operator+(const FileTypeFilter& filter, const FileType& type);
FileTypeFilter operator+(const FileType& first, const FileType& second);

// The documents the program reads: the suite's worksheet and CIF files.
namespace FileTypes1 {
// Builds the set (once; later calls do nothing).  Start-up calls it before
// typesFiles::Initialize.
void Initialize();
// The CIF kind: name "CIF", extension ".cif", Mac type "TEXT", no creator.
const FileType& CIF();
// Every member in build order (WorkSheet1, CIF).
const std::vector<FileType>& Members();
}  // namespace FileTypes1

// Picture formats and a few other kinds.
namespace typesFiles {
void Initialize();
const FileType& JPEG();
const FileType& PNG();
const FileType& TIFF();
const FileType& PICT();
// Every member in build order (BMP, GIF, JPEG, PNG, TIFF, PICT, Text File,
// GFX, Portable Floatmap File, Comma Separated Values File).
const std::vector<FileType>& Members();
}  // namespace typesFiles

namespace platform {

// The file's Mac OS file type.  Linux files have none: always empty.
std::string macType(std::string_view path);
// Sets the file's Mac OS type and creator.  Linux files have none, so this
// does nothing and always succeeds.
bool SetMacTypeCreator(std::string_view path, std::string_view type, std::string_view creator);

// The extension of the file's name: from the name's last period to the end,
// period included; empty when the name has no period.  Only the last path
// component is looked at.
std::string NameExtension(std::string_view path);

// True when the file is a model file: its Mac type is "TEXT", or else the
// extension of its name equals that of FileTypes1::CIF() (".cif"), letter
// case ignored.
bool IsModelFile(std::string_view path);

}  // namespace platform

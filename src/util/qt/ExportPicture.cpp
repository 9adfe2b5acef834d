#include "util/qt/ExportPicture.h"

#include "platform/MsgBox.h"
#include "platform/RuntimeException.h"
#include "platform/qt/FileDialogFilter.h"
#include "util/FileHelpers.h"
#include "util/qt/PictEncoder.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QImageWriter>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace mFiles {
namespace {

QString ToQString(const std::filesystem::path& file) { return QFile::decodeName(file.c_str()); }

std::filesystem::path FromQString(const QString& name) {
  return std::filesystem::path(QFile::encodeName(name).toStdString());
}

void ShowFailure(const std::filesystem::path& file, const std::string& reason) {
  MsgBox("The picture could not be saved as \"" + file.string() + "\": " + reason);
}

// The extension (without its period) that a dialog filter stands for.
QString FilterSuffix(const FileTypeFilter& filter, const QString& nameFilter) {
  for (const auto& type : filter.Types)
    if (platform::NameFilter(type) == nameFilter)
      return QString::fromStdString(type.Extensions).mid(1);
  return {};
}

// Writes the bytes through a temporary file that replaces the target only
// once every write, the last flush included, has reached the disk.
bool WriteAtomically(const std::filesystem::path& file, const QByteArray& bytes) {
  QSaveFile out(ToQString(file));
  if (!out.open(QIODevice::WriteOnly)) {
    ShowFailure(file, out.errorString().toStdString());
    return false;
  }
  // Qt's commit renames the file into place even when the flush it makes on
  // closing fails (a full disk, the file-size limit), and ignores a failed
  // sync: both are made and checked here first, so a cut picture never
  // replaces anything.  A file system that cannot sync (EINVAL) is no failure.
  // The system's own word for a failed write ("No space left on device",
  // "File too large"): Qt's error text for it is "Unknown error".
  errno = 0;
  bool written = out.write(bytes) == bytes.size() && out.flush() && out.error() == QFileDevice::NoError;
  std::string reason = written ? std::string() : errno != 0 ? std::strerror(errno) : out.errorString().toStdString();
  if (written && ::fsync(out.handle()) != 0 && errno != EINVAL) {
    written = false;
    reason = std::strerror(errno);
  }
  if (!written) {
    out.cancelWriting();
    ShowFailure(file, reason);
    return false;
  }
  if (!out.commit()) {
    ShowFailure(file, out.errorString().toStdString());
    return false;
  }
  return true;
}

// The picture encoded in `format` by Qt's image writer.  The whole file is
// made in memory: a writer that seeks (TIFF) loses the error of a write
// that a seek flushed, which a file could then not tell.
bool Encode(const std::filesystem::path& file, const QImage& picture, const char* format, QByteArray& bytes) {
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (writer.write(picture)) return true;
  ShowFailure(file, writer.errorString().toStdString());
  return false;
}

bool HasQtWriter(const char* format) {
  return QImageWriter::supportedImageFormats().contains(QByteArray(format));
}

}  // namespace

FileTypeFilter PictureExportFilter() {
  return typesFiles::PNG() + typesFiles::JPEG() + typesFiles::TIFF() + typesFiles::PICT();
}

std::string PictureExportName(std::string_view defaultName) {
  std::string name(defaultName);
  if (GetExtension(name).empty()) name += typesFiles::PNG().Extensions;
  return name;
}

std::filesystem::path AskPictureExportFile(const std::string& offeredName, QWidget* parent) {
  const FileTypeFilter filter = PictureExportFilter();
  const QStringList nameFilters = platform::NameFilters(filter);
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(nameFilters);
  dialog.selectNameFilter(nameFilters.front());
  dialog.setDefaultSuffix(FilterSuffix(filter, nameFilters.front()));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, &filter](const QString& nameFilter) {
                     dialog.setDefaultSuffix(FilterSuffix(filter, nameFilter));
                   });
  dialog.selectFile(QString::fromStdString(offeredName));
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return {};
  return FromQString(chosen.front());
}

bool WritePicture(const QImage& picture, const std::filesystem::path& file) {
  if (picture.isNull()) throw NilObjectException("No picture to save.");
  const std::string extension = GetExtension(file.filename().string());
  const char* format = nullptr;
  switch (GetPictureFormatsWithExtension(extension)) {
    case kPictureFormatPNG: format = "png"; break;
    case kPictureFormatJPEG: format = "jpeg"; break;
    case kPictureFormatBMP: format = "bmp"; break;
    case kPictureFormatTIFF: format = "tiff"; break;
    case kPictureFormatGIF: format = "gif"; break;
    case kPictureFormatWMF:
    case kPictureFormatEMF:
      ShowFailure(file, "Windows metafile pictures (.wmf, .emf) cannot be written. "
                        "Choose PNG, JPEG, TIFF or PICT.");
      return false;
    default:
      if (platform::EqualsIgnoringCase(extension, typesFiles::PICT().Extensions) ||
          platform::EqualsIgnoringCase(extension, ".pict")) {
        QByteArray bytes;
        try {
          bytes = EncodePICT(picture);
        } catch (const RuntimeException& e) {
          ShowFailure(file, e.Message);
          return false;
        }
        return WriteAtomically(file, bytes);
      }
      ShowFailure(file, (extension.empty() ? std::string("the name has no extension")
                                           : "\"" + extension + "\" is not a picture format") +
                            ". Choose PNG (.png), JPEG (.jpg), TIFF (.tif) or PICT (.pct).");
      return false;
  }
  if (!HasQtWriter(format)) {
    ShowFailure(file, "pictures of the format \"" + extension + "\" cannot be written here. "
                      "Choose PNG, JPEG, TIFF or PICT.");
    return false;
  }
  QByteArray bytes;
  return Encode(file, picture, format, bytes) && WriteAtomically(file, bytes);
}

bool ExportPicture(const QImage& picture, const std::string& defaultName, QWidget* parent) {
  const std::filesystem::path file = AskPictureExportFile(PictureExportName(defaultName), parent);
  if (file.empty()) return false;
  return WritePicture(picture, file);
}

}  // namespace mFiles

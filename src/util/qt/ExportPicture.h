#pragma once
// Saving a picture to a file the user picks, in the format of the chosen
// name's extension: PNG, JPEG, TIFF and BMP through Qt's image writers, PICT
// through our own encoder.  The dialog and the writer are separate, so the
// writer can be used (and tested) without a dialog.
#include "platform/FileTypes.h"

#include <QImage>

#include <filesystem>
#include <string>
#include <string_view>

class QWidget;

namespace mFiles {

// The save dialog's filter: typesFiles PNG, JPEG, TIFF and PICT, in this order.
FileTypeFilter PictureExportFilter();

// The name the save dialog offers: the default name with the PNG extension
// (".png") appended when it has none; a name that holds a period is unchanged.
std::string PictureExportName(std::string_view defaultName);

// Shows the save dialog with the picture filter and the offered name (which
// may carry a folder).  A name typed without extension gets the extension of
// the selected filter.  Returns the chosen file, or the empty path when the
// user cancelled.
std::filesystem::path AskPictureExportFile(const std::string& offeredName,
                                           QWidget* parent = nullptr);

// Writes the picture to the file in the format that the extension of its name
// selects (see GetPictureFormatsWithExtension; ".pct" and ".pict" give PICT).
// The picture is encoded in memory, written to a temporary file beside the
// file and renamed over it only when every write, the last flush and the
// sync succeeded, so a failure (a full disk, the file-size limit) leaves any
// existing file as it was and no temporary file behind.
// Returns true when the file was written; otherwise shows a message (MsgBox)
// naming the file and the reason, and returns false.  Windows metafiles
// (".wmf", ".emf"), and formats without a writer here, are refused with a
// message.  Throws NilObjectException for a null picture.
bool WritePicture(const QImage& picture, const std::filesystem::path& file);

// The Save Image command: offers PictureExportName(defaultName) in the save
// dialog and writes the picture to the chosen file.  Returns true when the
// picture was written; false when the user cancelled or the write failed (the
// failure has then been shown in a message).
bool ExportPicture(const QImage& picture, const std::string& defaultName,
                   QWidget* parent = nullptr);

}  // namespace mFiles

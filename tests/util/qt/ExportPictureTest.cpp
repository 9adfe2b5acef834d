/*
 * Tests picture export. PictureExportName proposes the file name. WritePicture picks the format
 * from the file's extension: Qt writers for most formats, the PICT encoder for .pct and .pict. It
 * refuses other names with one message and leaves no file, and it keeps the old file whenever a
 * write fails. ExportPicture runs a Qt save dialog and then writes. Each test gets a fresh
 * temporary folder, and FakeMessages gathers the messages shown. Because the dialog is modal and
 * blocks ExportPicture, dialog tests set up their actions with WhenDialogOpens before the call.
 */
#include "util/qt/ExportPicture.h"

#include "FakeMessages.h"
#include "FileSizeLimit.h"
#include "platform/RuntimeException.h"
#include "platform/qt/FileDialogFilter.h"
#include "util/qt/PictEncoder.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QImageWriter>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A picture like a view capture: white, with a red disc and a dark corner.
QImage ViewPicture() {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(qRgb(255, 255, 255));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const int dx = x - 32, dy = y - 24;
      // The disc has radius 15 around (32, 24), so the pixel at (32, 24) that the format test
      // reads is red.
      if (dx * dx + dy * dy < 15 * 15) image.setPixel(x, y, qRgb(220, 20, 30));
    }
  // The dark corner is the last pixel, so a lossless comparison also covers the far edge.
  image.setPixel(63, 47, qRgb(0, 0, 0));
  return image;
}

// The format is taken from the bytes, not the extension, so a file written in the wrong format
// under the right name is caught. An unreadable file gives an empty result.
QByteArray FileFormat(const fs::path& file) {
  QImageReader reader(QFile::decodeName(file.c_str()));
  reader.setDecideFormatFromContent(true);
  return reader.canRead() ? reader.format() : QByteArray();
}

QByteArray ReadAll(const fs::path& file) {
  QFile f(QFile::decodeName(file.c_str()));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A test name from a file name: "view.png" -> "view_png".
std::string NameOfFile(const char* name) {
  // Googletest accepts only letters, digits and underscores in parameter names. Case is kept, so
  // "VIEW.PNG" and "view.png" stay distinct as VIEW_PNG and view_png.
  std::string text(name);
  for (char& c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return text;
}

// Readable names for cases that carry the file name in `name`.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return NameOfFile(info.param.name);
}

class ExportPictureTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Qt's own dialog is used, so the "fileNameEdit" and "fileTypeCombo" children that the dialog
    // tests look up exist.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  }
  fs::path In(const std::string& name) const {
    return fs::path(dir_.path().toStdString()) / name;
  }

  QTemporaryDir dir_;
  FakeMessages messages_;
};

TEST_F(ExportPictureTest, OfferedNameGetsPngExtensionOnlyWithoutOne) {
  // An extension is added only when the name has no period at all. "name." and "my.model" count as
  // already having one.
  EXPECT_EQ(mFiles::PictureExportName("quartz"), "quartz.png");
  EXPECT_EQ(mFiles::PictureExportName("my.model"), "my.model");
  EXPECT_EQ(mFiles::PictureExportName("view.JPG"), "view.JPG");
  EXPECT_EQ(mFiles::PictureExportName("name."), "name.");
}

TEST_F(ExportPictureTest, FilterListsPngJpegTiffPictInOrder) {
  const FileTypeFilter filter = mFiles::PictureExportFilter();
  // PNG comes first, and it is the filter the dialog test expects to find selected.
  ASSERT_EQ(filter.Types.size(), 4u);
  EXPECT_EQ(filter.Types[0].Name, "PNG");
  EXPECT_EQ(filter.Types[1].Name, "JPEG");
  EXPECT_EQ(filter.Types[2].Name, "TIFF");
  EXPECT_EQ(filter.Types[3].Name, "PICT");
  EXPECT_EQ(filter.Types[0].Extensions, ".png");
  EXPECT_EQ(filter.Types[3].Extensions, ".pct");
}

struct WriteCase {
  const char* name;
  const char* format;  // as Qt detects it from the content
  bool lossless;
};

// Googletest calls this to print a parameter in failure messages.
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << '"' << c.name << "\" written as " << c.format;
}

class WritePictureFormats : public ExportPictureTest,
                            public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WritePictureFormats, WritesTheFormatOfTheExtension) {
  const WriteCase c = GetParam();
  const QImage picture = ViewPicture();
  const fs::path file = In(c.name);
  ASSERT_TRUE(mFiles::WritePicture(picture, file)) << c.name;
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(FileFormat(file), QByteArray(c.format)) << c.name;
  QImage back(QFile::decodeName(file.c_str()));
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.size(), picture.size());
  const QRgb centre = back.pixel(32, 24);
  EXPECT_NEAR(qRed(centre), 220, 12);
  EXPECT_NEAR(qGreen(centre), 20, 12);
  if (c.lossless) {
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        ASSERT_EQ(back.pixel(x, y) | 0xFF000000u, picture.pixel(x, y)) << x << "," << y;
  }
  // No temporary file is left beside it.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path())) ++files;
  // Only the written file is in the folder, so any temporary file used while writing is gone.
  EXPECT_EQ(files, 1);
}

INSTANTIATE_TEST_SUITE_P(ExportPicture, WritePictureFormats,
                         ::testing::Values(WriteCase{"view.png", "png", true},
                                           WriteCase{"VIEW.PNG", "png", true},
                                           WriteCase{"view.jpg", "jpeg", false},
                                           WriteCase{"view.jpeg", "jpeg", false},
                                           WriteCase{"view.tif", "tiff", true},
                                           WriteCase{"view.Tiff", "tiff", true},
                                           WriteCase{"view.bmp", "bmp", true}),
                         CaseName<WriteCase>);

TEST_F(ExportPictureTest, PctExtensionWritesPictData) {
  const QImage picture = ViewPicture();
  for (const char* name : {"view.pct", "view.PCT", "view.pict"}) {
    const fs::path file = In(name);
    ASSERT_TRUE(mFiles::WritePicture(picture, file)) << name;
    const QByteArray bytes = ReadAll(file);
    // The file starts with 512 zero bytes. The frame is read at offset 514, after a two-byte
    // field, and matches the 64×48 picture.
    ASSERT_GT(bytes.size(), 512 + 40);
    EXPECT_EQ(bytes.left(512), QByteArray(512, '\0'));
    EXPECT_EQ(bytes.mid(512 + 2, 8).toHex(), QByteArray("0000000000300040"));  // 0,0,48,64
    EXPECT_EQ(bytes.mid(512 + 10, 6).toHex(), QByteArray("001102ff0c00"));
    EXPECT_EQ(bytes.right(2).toHex(), QByteArray("00ff"));
  }
  EXPECT_TRUE(messages_.shown.empty());
}

// Content that is not a picture is replaced, not appended to or refused.
TEST_F(ExportPictureTest, OverwritesAnExistingFile) {
  const fs::path file = In("view.png");
  {
    QFile f(QFile::decodeName(file.c_str()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old contents");
  }
  ASSERT_TRUE(mFiles::WritePicture(ViewPicture(), file));
  EXPECT_EQ(FileFormat(file), QByteArray("png"));
}

struct RefusedCase {
  const char* name;
  const char* messagePart;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << '"' << c.name << "\" refused"; }

class WritePictureRefused : public ExportPictureTest,
                            public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(WritePictureRefused, ShowsAMessageAndWritesNothing) {
  const fs::path file = In(GetParam().name);
  EXPECT_FALSE(mFiles::WritePicture(ViewPicture(), file));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_TRUE(Contains(messages_.shown[0], GetParam().messagePart)) << messages_.shown[0];
  EXPECT_TRUE(Contains(messages_.shown[0], file.string())) << messages_.shown[0];
  // The folder is empty afterwards, so a refusal creates no file and no temporary file.
  EXPECT_TRUE(fs::is_empty(file.parent_path()));
}

INSTANTIATE_TEST_SUITE_P(
    ExportPicture, WritePictureRefused,
    ::testing::Values(RefusedCase{"view.wmf", "Windows metafile pictures (.wmf, .emf) cannot be written"},
                      RefusedCase{"view.EMF", "Windows metafile pictures (.wmf, .emf) cannot be written"},
                      RefusedCase{"view.xyz", "\".xyz\" is not a picture format"},
                      RefusedCase{"view", "the name has no extension"},
                      RefusedCase{"my.model", "\".model\" is not a picture format"}),
    CaseName<RefusedCase>);

TEST_F(ExportPictureTest, UnwritableTargetShowsAMessageAndReturnsFalse) {
  // Three failures: a missing folder, a name taken by a folder, and a path under a plain file.
  // Each one gives its own message. Only the first message's wording is checked, and in full,
  // including the path.
  const fs::path missingFolder = In("no such folder") / "view.png";
  EXPECT_FALSE(mFiles::WritePicture(ViewPicture(), missingFolder));
  const fs::path folderAsFile = In("taken.png");
  fs::create_directory(folderAsFile);
  EXPECT_FALSE(mFiles::WritePicture(ViewPicture(), folderAsFile));
  const fs::path underAFile = In("plain.txt") / "view.pct";
  { QFile f(QFile::decodeName(In("plain.txt").c_str())); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
  EXPECT_FALSE(mFiles::WritePicture(ViewPicture(), underAFile));
  ASSERT_EQ(messages_.shown.size(), 3u);
  EXPECT_TRUE(Contains(messages_.shown[0], "The picture could not be saved as \"" + missingFolder.string() + "\": "))
      << messages_.shown[0];
  // A failed save neither removes the folder in the way nor creates the missing one.
  EXPECT_TRUE(fs::is_directory(folderAsFile));
  EXPECT_FALSE(fs::exists(missingFolder.parent_path()));
}

TEST_F(ExportPictureTest, PictureTooWideForPictShowsAMessage) {
  // One column past the PICT limit is refused before any file is made.
  QImage wide(mFiles::kPictMaxWidth + 1, 2, QImage::Format_RGB32);
  wide.fill(qRgb(255, 255, 255));
  const fs::path file = In("wide.pct");
  EXPECT_FALSE(mFiles::WritePicture(wide, file));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_TRUE(Contains(messages_.shown[0], "too large for a PICT file")) << messages_.shown[0];
  EXPECT_FALSE(fs::exists(file));
}

// Noise, which no format squeezes much.
QImage NoisyPicture(int side) {
  QImage image(side, side, QImage::Format_RGB32);
  // The fixed seed makes every run encode the same picture, so the sizes measured below repeat.
  // Each colour channel comes from a different byte of the state.
  std::uint32_t r = 12345;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      r = r * 1664525u + 1013904223u;
      image.setPixel(x, y, qRgb((r >> 24) & 255, (r >> 16) & 255, (r >> 8) & 255));
    }
  return image;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  // Sorted, so the listing compares the same whatever order the directory gives.
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Saved over an existing picture under a file-size limit that the new one
// passes (a full disk stops it the same way), the save is said to have
// failed, and the old picture stays byte for byte with no other file beside
// it.  A picture smaller than Qt's write buffer meets the limit only in the
// last flush, the one Qt's commit does not check; a larger one earlier.
TEST_F(ExportPictureTest, APictureCutShortByTheFileSizeLimitLeavesTheOldOne) {
  // The buffer size assumed for Qt. The ASSERT at 758 confirms that the 40-pixel side encodes
  // below it and the 200-pixel side above it, so both paths are really exercised.
  constexpr qint64 kQtWriteBuffer = 16384;
  for (const char* name : {"view.png", "view.jpg", "view.tif", "view.pct"}) {
    for (const int side : {40, 200}) {
      const bool lastFlush = side == 40;
      SCOPED_TRACE(std::string(name) + (lastFlush ? ", in the last flush" : ", in a write"));
      const QImage picture = NoisyPicture(side);
      // The new picture is first written to a file of its own, only to learn its encoded size.
      const fs::path measured = In("measured " + std::to_string(side) + " " + name);
      ASSERT_TRUE(mFiles::WritePicture(picture, measured));
      const qint64 size = ReadAll(measured).size();
      ASSERT_EQ(size < kQtWriteBuffer, lastFlush) << size << " bytes";

      const fs::path folder = In(std::to_string(side) + " " + name);
      fs::create_directories(folder);
      const fs::path file = folder / name;
      ASSERT_TRUE(mFiles::WritePicture(ViewPicture(), file));
      const QByteArray old = ReadAll(file);

      messages_.shown.clear();
      bool saved = false;
      {
        // Half the measured size is certain to stop the write. The limit holds only inside this
        // block, so the old picture written above is not affected.
        testsupport::FileSizeLimitScope limit(static_cast<rlim_t>(size / 2));
        ASSERT_TRUE(limit.Held());
        saved = mFiles::WritePicture(picture, file);
      }
      EXPECT_FALSE(saved);
      // The reason is the system's: the limit is a file too large.
      EXPECT_EQ(messages_.shown, std::vector<std::string>{"The picture could not be saved as \"" + file.string() +
                                                          "\": " + std::strerror(EFBIG)});
      // Failing leaves the earlier bytes and the single file name in place.
      EXPECT_EQ(ReadAll(file), old);
      EXPECT_EQ(Names(folder), std::vector<std::string>{name});
    }
  }
}

TEST_F(ExportPictureTest, NullPictureIsANilObject) {
  // A null image throws before any file is created.
  EXPECT_THROW(mFiles::WritePicture(QImage(), In("view.png")), NilObjectException);
  EXPECT_FALSE(fs::exists(In("view.png")));
}

// Runs `act` on the save dialog as soon as it is open (modal) and takes
// the user's keys: it is the active window and its name field has the focus.
void WhenDialogOpens(std::function<void(QFileDialog*)> act) {
  // The timer has no parent and runs in the event loop of the modal dialog, checking every 10 ms.
  // It waits until the dialog is visible, active and has focus in its name field, since keys sent
  // earlier could go astray. It stops and schedules its own deletion before act, so act runs once.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible() || !dialog->isActiveWindow()) return;
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (edit == nullptr || !edit->hasFocus()) return;
    timer->stop();
    timer->deleteLater();
    act(dialog);
  });
  timer->start();
}

struct SeenDialog {
  QStringList filters;
  QString selectedFilter;
  QString offeredName;
  bool saveMode = false;
};

SeenDialog Look(QFileDialog* dialog) {
  SeenDialog seen;
  seen.filters = dialog->nameFilters();
  seen.selectedFilter = dialog->selectedNameFilter();
  if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) seen.offeredName = edit->text();
  seen.saveMode = dialog->acceptMode() == QFileDialog::AcceptSave;
  return seen;
}

// Types `name` into the dialog, in `folder`, and presses Save.
void Choose(QFileDialog* dialog, const fs::path& folder, const QString& name) {
  // The folder is set first so that the typed name is saved in it.
  dialog->setDirectory(QFile::decodeName(folder.c_str()));
  auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(edit, nullptr);
  edit->clear();
  QTest::keyClicks(edit, name);
  QTest::keyClick(edit, Qt::Key_Return);  // the Save button is the default
}

TEST_F(ExportPictureTest, DialogOffersPngFirstAndWritesTheChosenFormat) {
  SeenDialog seen;
  WhenDialogOpens([&](QFileDialog* d) {
    seen = Look(d);
    Choose(d, In(""), "chosen.jpg");
  });
  // The dialog offers "quartz.png" with PNG selected, yet "chosen.jpg" is written as JPEG: the
  // typed extension wins over the selected filter.
  EXPECT_TRUE(mFiles::ExportPicture(ViewPicture(), "quartz"));
  EXPECT_TRUE(seen.saveMode);
  EXPECT_EQ(seen.filters, platform::NameFilters(mFiles::PictureExportFilter()));
  // The filter text lists both lower-case and upper-case patterns.
  EXPECT_EQ(seen.selectedFilter, QString("PNG (*.png *.PNG)"));
  EXPECT_EQ(seen.offeredName, QString("quartz.png"));
  EXPECT_EQ(FileFormat(In("chosen.jpg")), QByteArray("jpeg"));
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(ExportPictureTest, DialogOffersANameWithAPeriodUnchanged) {
  SeenDialog seen;
  WhenDialogOpens([&](QFileDialog* d) {
    seen = Look(d);
    d->reject();
  });
  EXPECT_FALSE(mFiles::ExportPicture(ViewPicture(), "my.model"));
  EXPECT_EQ(seen.offeredName, QString("my.model"));
}

TEST_F(ExportPictureTest, CancelReturnsFalseWithoutMessageOrFile) {
  // Rejecting the dialog makes ExportPicture return false, shows no message and leaves the folder
  // empty.
  WhenDialogOpens([](QFileDialog* d) { d->reject(); });
  EXPECT_FALSE(mFiles::ExportPicture(ViewPicture(), "quartz"));
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_TRUE(fs::is_empty(In("")));
}

TEST_F(ExportPictureTest, NameWithoutExtensionTakesTheSelectedFiltersExtension) {
  WhenDialogOpens([&](QFileDialog* d) {
    auto* combo = d->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    // The combo starts on PNG, so two Down keys reach TIFF, as the filter order requires.
    QTest::keyClick(combo, Qt::Key_Down);  // JPEG
    QTest::keyClick(combo, Qt::Key_Down);  // TIFF
    ASSERT_EQ(d->selectedNameFilter(), QString("TIFF (*.tif *.TIF)"));
    Choose(d, In(""), "plain");
  });
  EXPECT_TRUE(mFiles::ExportPicture(ViewPicture(), "quartz"));
  // The bare name "plain" gets the selected filter's ".tif", and nothing is saved under the bare
  // name.
  EXPECT_EQ(FileFormat(In("plain.tif")), QByteArray("tiff"));
  EXPECT_FALSE(fs::exists(In("plain")));
}

TEST_F(ExportPictureTest, DialogChoiceOfPictWritesPict) {
  WhenDialogOpens([&](QFileDialog* d) { Choose(d, In(""), "chosen.pct"); });
  EXPECT_TRUE(mFiles::ExportPicture(ViewPicture(), "quartz"));
  const QByteArray bytes = ReadAll(In("chosen.pct"));
  ASSERT_GT(bytes.size(), 530);
  // The same PICT data as from WritePicture, starting after the 512-byte header.
  EXPECT_EQ(bytes.mid(512 + 10, 4).toHex(), QByteArray("001102ff"));
}

TEST_F(ExportPictureTest, FailedWriteAfterTheDialogIsNotReportedAsSuccess) {
  WhenDialogOpens([&](QFileDialog* d) { Choose(d, In(""), "view.wmf"); });
  // The refusal comes only after the dialog has closed, and it is still returned as false, with a
  // single message.
  EXPECT_FALSE(mFiles::ExportPicture(ViewPicture(), "quartz"));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_FALSE(fs::exists(In("view.wmf")));
}

// GIF has a format code but Qt ships no GIF writer: the choice is refused
// with a message unless a writer is installed, in which case it is written.
TEST_F(ExportPictureTest, GifIsWrittenOnlyWhereAWriterExists) {
  const fs::path file = In("view.gif");
  // The test asks Qt whether a GIF writer is installed, so either outcome is checked on any
  // machine.
  const bool writer = QImageWriter::supportedImageFormats().contains("gif");
  EXPECT_EQ(mFiles::WritePicture(ViewPicture(), file), writer);
  if (writer) {
    EXPECT_EQ(FileFormat(file), QByteArray("gif"));
  } else {
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_TRUE(Contains(messages_.shown[0], "cannot be written here")) << messages_.shown[0];
    EXPECT_FALSE(fs::exists(file));
  }
}

}  // namespace

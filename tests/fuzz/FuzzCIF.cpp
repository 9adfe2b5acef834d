// The CIF reader.  The input is the file: it is imported into a model by the
// import's worker body (with a progress sheet) and expanded as a loaded scene
// expands it; its second data block is also read alone.  The reader's
// CIFImporterException (a file it cannot read, with its message) is an
// expected outcome.
#include "FuzzSupport.h"

#include "crystal/Model.h"
#include "import/CIFImporter.h"
#include "import/CIFToModelImporter.h"
#include "platform/ProgressWindow.h"

namespace {

// Reads a data block and keeps nothing.
class BlockReader : public CIFImporter {
public:
  BlockReader() { Mode = 2; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = fuzz::WriteFile("fuzz.cif", fuzz::Bytes(data, size));

  try {
    BlockReader().ImportNthData(file, 1);
  } catch (const CIFImporterException&) {
  }

  Model model;
  ProgressWindow::ProgressWindow sheet;
  CIFToModelImportThread import;
  import.CIFFile = file;
  import.PourModel = &model;
  import.ProgressWindow = &sheet;
  try {
    import.Event_Run();
  } catch (const CIFImporterException&) {
    return 0;
  }
  if (!import.IsFinished() || !sheet.IsFinished()) fuzz::Fail("the import did not finish");
  if (!model.WorkSheet1) fuzz::Fail("the import gave no worksheet");
  fuzz::ExpandAsTheSceneDoes(model);
  return 0;
}

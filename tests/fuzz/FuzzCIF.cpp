// The CIF reader.  The input is the file: it is loaded into a scene as the
// program opens a CIF file (import, expansion, render data), and its second
// data block is also read alone.  The reader's CIFImporterException (a file
// it cannot read, with its message) is an expected outcome.
#include "FuzzSupport.h"

#include "import/CIFImporter.h"
#include "import/CIFImporterException.h"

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

  try {
    // No time limit: a reader that does not end on its own is a hang.
    fuzz::LoadAsTheProgramDoes(fuzz::FileKind::CIF, file, std::chrono::milliseconds(0));
  } catch (const CIFImporterException&) {
  }
  return 0;
}

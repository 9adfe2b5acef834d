// The worksheet reader and writer.  The input is a .WS1 file: it is read
// (LoadFromFile, and the partial readers), saved (SaveToFile) and read back,
// and the worksheet read back must give the very text that was saved: load,
// save and load keep every value.  After each reading the non-zero-matrix
// flag must agree with the matrix kept.  The reader's IOException and the
// writer's RuntimeException (a value that does not fit its field, with its
// message) are expected outcomes.
#include "FuzzSupport.h"

#include "platform/RuntimeException.h"
#include "worksheet/WorkSheet1.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

void CheckMatrixFlag(WorkSheet1& ws, const char* when) {
  const MatrixBlock& m = ws.GetMatrix();
  const bool nonZero = std::any_of(std::begin(m.m), std::end(m.m), [](float v) { return v != 0.0f; });
  if (ws.IsNonZeroMatrix3x3 != nonZero)
    fuzz::Fail(std::string("the non-zero-matrix flag disagrees with the matrix kept, ") + when);
}

// The first line where two texts differ, with its number, for the message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t line = 1, start = 0, i = 0;
  for (; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
    if (a[i] == '\n') {
      ++line;
      start = i + 1;
    }
  auto lineOf = [start](const std::string& s) { return s.substr(start, s.find('\n', start) - start); };
  return "line " + std::to_string(line) + ": \"" + lineOf(a) + "\" became \"" + lineOf(b) + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = fuzz::WriteFile("fuzz.WS1", fuzz::Bytes(data, size));

  WorkSheet1 first;
  try {
    first.LoadFromFile(file);
    WorkSheet1 partial;
    partial.LoadCrystalSettings(file);
    partial.LoadNonCrystal(file);
    partial.LoadModelView(file);
    (void)partial.CheckModelViewState(file);
  } catch (const IOException&) {
    return 0;
  }
  CheckMatrixFlag(first, "after the first reading");

  const auto saved = fuzz::Folder() / "saved.WS1";
  try {
    if (!first.SaveToFile(saved)) fuzz::Fail("the worksheet was not saved");
  } catch (const RuntimeException&) {
    return 0;
  }
  const std::string text = fuzz::ReadFile(saved);

  WorkSheet1 second;
  second.LoadFromFile(saved);
  CheckMatrixFlag(second, "after reading what was saved");
  std::string again;
  try {
    again = second.ComposeFileText();
  } catch (const RuntimeException& e) {
    fuzz::Fail("what was saved reads back as a worksheet that cannot be saved: " + e.Message);
  }
  if (again != text) fuzz::Fail("load, save and load changed a value: " + FirstDifference(text, again));
  return 0;
}

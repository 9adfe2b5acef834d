#pragma once
// The crystal model of one structure: its atoms, element list, source file,
// display name, worksheet document and parsed symmetry operations, and the
// expansion of the asymmetric unit into the unit cell by those operations.
// The scene model (ModelOpenGL) derives from it.
//
// The model holds its worksheet document only by reference: of the document
// it needs nothing but the symmetry-operation text, which the caller passes
// to InitSymmetry (ModelOpenGL passes WorkSheet1->Symmetry).
#include "crystal/Atom.h"
#include "crystal/Element.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class WorkSheet1;
namespace platform {
class Window;
}
namespace ProgressWindow {
class ProgressWindow;
}

// The parsed symmetry operations: Sym(k, f, g) is the coefficient of input
// coordinate k (0 x, 1 y, 2 z) in output coordinate f (0 to 2) of operation g
// (0 to Count() - 1, in the order of the text), and Sym(3, f, g) the
// translation of output f.  Stored contiguously, four values per output
// coordinate, three outputs per operation.
class SymArray {
public:
  // Operations 0 to n - 1, every value 0; what was held before is dropped.
  void Resize(std::size_t n) { m_values.assign(n * 12, 0.0f); }
  std::size_t Count() const { return m_values.size() / 12; }
  // The last operation index (Count() - 1; -1 when there is none).
  std::int64_t LastIndex() const { return static_cast<std::int64_t>(Count()) - 1; }
  bool Empty() const { return m_values.empty(); }

  float& operator()(int k, int f, std::size_t g) { return m_values[Index(k, f, g)]; }
  float operator()(int k, int f, std::size_t g) const { return m_values[Index(k, f, g)]; }
  // The four values (x, y, z coefficients, translation) of output f of
  // operation g.
  const float* Row(int f, std::size_t g) const { return &m_values[Index(0, f, g)]; }

  friend bool operator==(const SymArray&, const SymArray&) = default;

private:
  static std::size_t Index(int k, int f, std::size_t g) {
    return (g * 3 + static_cast<std::size_t>(f)) * 4 + static_cast<std::size_t>(k);
  }
  std::vector<float> m_values;
};

class Model {
public:
  Model();
  virtual ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // Expands `atoms` (fractional coordinates) by Sym, without progress or
  // cancel: every atom with Type >= 0 is moved into the cell by operation 0,
  // and its images under the other operations (each followed by the
  // inversion when `centro`) are appended behind all source atoms, unless an
  // image is one atom with the source atom or with an earlier image of it
  // (closer than 1e-3 of the cell along every axis, minimum image).
  // Coordinates are wrapped into [0, 1), and one within 1e-3 of a cell face
  // is put on the face (0); atoms with a negative Type are left as they are.
  // A large expansion shares the work with helper threads; the atoms and
  // their order are the same.
  virtual void CreateAtomsFromSymmetry(std::vector<Atom>& atoms, bool centro);

  // The same expansion on a worker thread behind the progress sheet "Create
  // Atoms From Symmetry", shown over `w`.  Returns true when the user
  // cancelled: the array is then left as far as the worker got (the source
  // atoms finished moved and followed by their images, the others as they
  // were).  An exception of the worker is rethrown here after the worker has
  // ended.
  virtual bool CreateAtomsFromSymmetryByThread(platform::Window* w, std::vector<Atom>& atoms, bool centro);

  // Rebuilds Elements from Atoms (mAtom::MakeElementList).
  virtual void InitElementList();

  // Rebuilds Sym from the worksheet's symmetry-operation text, carried over
  // to the given setting (1 to 6; 1 keeps the operations as written).
  // Operations are separated by ";", components by ","; blank operations
  // (a trailing ";") are skipped, and a text without operations gives the
  // identity, so Sym always holds at least one operation.  A number beyond
  // the range of single precision is refused (UnsupportedFormatException
  // naming the value; Sym is then left as it was).
  virtual void InitSymmetry(int setting, std::string_view symmetryText);

  std::vector<Atom> Atoms;
  std::vector<Element> Elements;
  // The file the model was imported from; empty for none.
  std::filesystem::path FileRef;
  std::string Myname;
  SymArray Sym;
  // The structure's worksheet document; the importers put their own in place.
  std::shared_ptr<::WorkSheet1> WorkSheet1;
};

// The worker of CreateAtomsFromSymmetryByThread.  The owner sets Model,
// atoms, IsSymmetry and ProgressWindow before Event_Run; the worker reports
// after every 1000th source atom at most once per 0.2 s and polls the cancel
// flag after every source atom, and every 2048 operations within a source
// atom (whose work is then dropped).
class CreateAtomsFromSymmetryThread {
public:
  virtual ~CreateAtomsFromSymmetryThread() = default;

  // The expansion with progress and cancel; ends with ProgressWindow's Finish
  // (Finished true only when it ran to its end).
  virtual void Event_Run();
  // The sheet's Canceled; false without a sheet.
  virtual bool IsCanceled() const;

  std::vector<Atom>* atoms = nullptr;
  bool Finished = false;
  bool IsSymmetry = false;
  ::Model* Model = nullptr;
  ::ProgressWindow::ProgressWindow* ProgressWindow = nullptr;
  double pStartTicks = 0.0;
  double pTicks = 0.0;
};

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
#include "crystal/SymArray.h"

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
  // Coordinates are wrapped into [0, 1), and one closer than 1e-3 to a cell
  // face (in double precision, so 0.001 and 0.999 alike stay) is put on the
  // face (0); atoms with a negative Type are left as they are.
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

#pragma once
// The workers of the scene's range filling and sphere placement.  The owner
// (ModelOpenGL) points them at its own arrays, runs Event_Run on a worker
// thread behind a progress sheet and reads the arrays again only after the
// worker has ended.  Both report after every 1000th item at most once per
// 0.2 s (fraction: index / last index; a single item reports 0 instead of
// dividing by zero) and poll the sheet's Cancel after every item; Finished
// becomes true only when the loop ran to its end.
#include "crystal/Atom.h"
#include "crystal/Element.h"

#include <array>
#include <vector>

class Exporter;
class GroupElem3D;
namespace ProgressWindow {
class ProgressWindow;
}

// Fills RenderAtoms with the copies of Atoms in Range (see
// ModelOpenGL::CreateAtomsInRange4Crystal).  Cancel stops it after the
// source atom it is on; RenderAtoms keeps what was found.
class CreateAtomsInRange4CrystalThread {
public:
  void Event_Run();
  // The sheet's Canceled; false without a sheet.
  bool IsCanceled() const;

  const std::vector<Atom>* Atoms = nullptr;
  bool Finished = false;
  ::ProgressWindow::ProgressWindow* ProgressWindow = nullptr;
  double pStartTicks = 0.0;
  double pTicks = 0.0;
  const std::array<float, 6>* Range = nullptr;
  std::vector<Atom>* RenderAtoms = nullptr;
};

// Places one sphere per render atom into HQAtoms, which is already sized.
// For a non-crystal it grows m_clNonCrystalBox by every position; the box
// is changed only when every sphere has been placed.
class SetAtomPositionsThread {
public:
  void Event_Run();
  // The sheet's Canceled; false without a sheet.
  bool IsCanceled() const;

  const std::vector<Element>* Elements = nullptr;
  bool Finished = false;
  GroupElem3D* HQAtoms = nullptr;
  bool IsCrystal = false;
  Exporter* m_clNonCrystalBox = nullptr;
  ::ProgressWindow::ProgressWindow* ProgressWindow = nullptr;
  double pStartTicks = 0.0;
  double pTicks = 0.0;
  const std::vector<Atom>* RenderAtoms = nullptr;
};

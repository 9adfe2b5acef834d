#pragma once
// The scene's three workers, each set up over `count` items with a sheet of
// its own: the list sizing, the range filling and the sphere placement.
#include "SceneTestSupport.h"

#include "import/Exporter.h"
#include "scene/GroupElem3D.h"
#include "scene/SceneWorkers.h"

namespace scenetest {

struct SizingRun {
  Elem3DStorage storage;
  ProgressWindow::ProgressWindow sheet;
  SetElemSizeThread worker;

  explicit SizingRun(std::size_t count) {
    worker.m_aElems = &storage;
    worker.size = static_cast<std::int64_t>(count) - 1;
    worker.ProgressWindow = &sheet;
  }
};

// Source atoms inside the cell: one render atom each for the unit range.
struct FillRun {
  std::vector<Atom> atoms;
  std::vector<Atom> render;
  std::array<float, 6> range{0, 1, 0, 1, 0, 1};
  ProgressWindow::ProgressWindow sheet;
  CreateAtomsInRange4CrystalThread worker;

  explicit FillRun(std::size_t count) : atoms(count, At("C", 6, 0.25, 0.25, 0.25)) {
    worker.Atoms = &atoms;
    worker.RenderAtoms = &render;
    worker.Range = &range;
    worker.ProgressWindow = &sheet;
  }
};

// Render atom k at (k, 1, 1); a crystal unless told otherwise.
struct PlacementRun {
  std::vector<Element> elements{Element{6, Color::FromRGB(0xFF0000), 0.5f}};
  std::vector<Atom> atoms;
  GroupElem3D list;
  Exporter box;
  ProgressWindow::ProgressWindow sheet;
  SetAtomPositionsThread worker;

  explicit PlacementRun(std::size_t count, bool crystal = true) {
    for (std::size_t k = 0; k < count; ++k) atoms.push_back(At("C", 6, double(k), 1, 1));
    list.SetElemSize(static_cast<std::int64_t>(count) - 1);
    worker.Elements = &elements;
    worker.RenderAtoms = &atoms;
    worker.HQAtoms = &list;
    worker.IsCrystal = crystal;
    worker.m_clNonCrystalBox = &box;
    worker.ProgressWindow = &sheet;
  }
};

}  // namespace scenetest

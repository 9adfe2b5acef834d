#pragma once
// The scene of one opened structure: the crystal model extended by what the
// view draws.
//
//   RenderAtoms  the atoms to draw, Cartesian.  A crystal's are copies of
//                its cell atoms in the display range, centred on the middle
//                of the range; a non-crystal's are its own Atoms array (the
//                centring of the sphere placement moves the model's atoms);
//   HQAtoms      one sphere per render atom;
//   Grid         the twelve edges of the unit cell (bounding box for a
//                non-crystal); edges 0, 4 and 8 are the c, a and b edges from
//                the cell origin;
//   GridPlane    the six faces of the display box;
//   trans        the cell-to-Cartesian transform.
//
// The display range has two meanings: for a crystal it is in cell units,
// used unclamped, and the range atoms are generated and moved so that the
// range's centre is the origin; for a non-crystal it is in fractions 0 to 1
// of the bounding box, clamped where it is used, and only hides spheres.
//
// The owner calls one initialisation (InitializeWithCIF or
// InitializeWithWS); CreateRendersData may then run any number of times
// (the settings window's Redraw).  The long steps run on worker threads
// behind progress sheets, in this order, as far as they apply: the import
// ("CIF Importer" or "WS importer"), "Create Atoms From Symmetry" (crystal),
// "Create Atoms In Range" (crystal), "Set Element Size" and "Set Atoms
// Positions".  Each returns true when the user cancelled, and a cancelled
// step stops the load or the build.
//
// Access through a missing object (no transform, no bounding box, no sphere
// list) raises NilObjectException; an index outside an array raises
// OutOfBoundsException.
#include "crystal/Model.h"
#include "geometry/Transform.h"
#include "import/Exporter.h"
#include "scene/GroupElem3D.h"
#include "scene/Grid3D.h"
#include "scene/SceneWindows.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

// The six faces of the display box (c-low, c-high, a-low, a-high, b-low,
// b-high), four vertices (x, y, z, 1) each: 384 bytes, as the renderer and
// the rotation-centre search read it.  For every face the normal
// (P1 - P0) x (P2 - P0) of its first three vertices points into the box.
struct GridPlaneBlock {
  std::array<std::array<Vec4Block, 4>, 6> faces{};
};
static_assert(sizeof(GridPlaneBlock) == 384);

class ModelOpenGL : public Model, public std::enable_shared_from_this<ModelOpenGL> {
public:
  // More than this many atoms (last index above it) make an initialisation
  // that is asked to offer the display-range dialog show it.
  static constexpr std::int64_t kManyAtomsLastIndex = 2000000;

  // Range 0, 1, 0, 1, 0, 1 and scale 1; an empty crystal worksheet; no
  // spheres, grid, faces, transform or bounding box.
  ModelOpenGL();
  // Closes the settings window for good (it would only hide otherwise).
  ~ModelOpenGL() override;

  // Sorts each pair of Range into (minimum, maximum).
  void AdjustRange();

  // Loading (the owner's stand-alone flag decides the nanometre rule of the
  // build and of the worksheet import).  True when the scene is ready;
  // false when the file is missing ("Error processing the opened file" for
  // a worksheet, nothing for a CIF file) or a step was cancelled.  A
  // reader's exception passes on; a CIF file that gives no atom the reader
  // can place fails with a CIFImporterException that says so.
  bool InitializeWithCIF(platform::Window* w, const std::filesystem::path& file, bool isStandAlone);
  bool InitializeWithWS(platform::Window* w, const std::filesystem::path& file, bool isStandAlone);

  // Builds the render data from Atoms, Range and the element settings:
  // render atoms, transform, spheres, a non-crystal's visibility, grid and
  // faces, in that order.  True when a step was cancelled (or the range was
  // refused); the steps after it keep the previous build's data.  Does not
  // sort Range.
  bool CreateRendersData(platform::Window* w, bool isCrystal, bool ask);

  // What a build of the render data replaces.  A rebuild takes the built
  // data out first (TakeRenderData: the scene's own render atoms, the
  // spheres and the edges move out, the faces, the transform, the box and
  // the flags are copied), so that whatever draws from them goes on doing so
  // while the new ones are made beside them; a rebuild that is cancelled or
  // fails puts them back (RestoreRenderData), and the scene is as before.
  struct RenderData {
    std::vector<Atom> renderAtoms;
    bool renderAtomsAreAtoms = false;
    std::shared_ptr<GroupElem3D> HQAtoms;
    std::shared_ptr<GroupGrid3D> Grid;
    std::optional<GridPlaneBlock> GridPlane;
    std::optional<Transform> trans;
    std::optional<Exporter> box;
    bool DisplaceModel = false;
    bool ManyAtoms = false;
  };
  RenderData TakeRenderData();
  void RestoreRenderData(RenderData&& data);
  // Every render atom to Cartesian coordinates through trans (the flag is
  // not used).
  void ConvertAtomsCoordToOrtho(bool isCrystal);

  // The crystal's display-range filling (see RangeFilling.cpp): every copy
  // of Atoms shifted by whole cell vectors that lies in Range (both ends
  // inclusive), minus the centre of the range, into RenderAtoms.  A range
  // whose copies would not fit in the memory available is refused with a
  // message before anything is allocated: the result is then true and
  // RenderAtoms is left as it was.  The threaded form runs behind "Create
  // Atoms In Range" and is also true when the user cancelled (RenderAtoms
  // then holds what was found before).
  bool CreateAtomsInRange4Crystal(bool ask);
  bool CreateAtomsInRange4CrystalByThread(platform::Window* w, bool ask);

  // The sphere placement (see SpherePlacement.cpp): sizes HQAtoms to one
  // sphere per render atom and gives each its atom's position and its
  // element's colour and half size; for a non-crystal it also grows the
  // bounding box and, once per scene, centres the model on it.  The
  // threaded form runs behind "Set Element Size" and "Set Atoms Positions"
  // and is true when the user cancelled either; a placement stopped part
  // way leaves the model's atoms, its box and DisplaceModel as they were.
  void SetAtomPositions(bool isCrystal);
  bool SetAtomPositionsByThread(platform::Window* w, bool isCrystal);

  // A non-crystal's spheres inside the display range (fractions of the
  // bounding box, clamped to 0..1 and widened by 0.001 on both sides)
  // become visible, the others hidden; the visible count is set.
  void SetAtomsVisibility4NonCrystal(bool ask);
  // A new list of the twelve black, visible cell (box) edges.
  std::shared_ptr<GroupGrid3D> CreateGridCoord(bool isCrystal) const;
  // GridPlane := the six faces of the display box.
  void CreateGridPlaneCoord(bool isCrystal);

  // ConfigWindow := a new hidden settings window on this scene, filled from
  // it.
  void CreateConfigWindow();

  // The expansion of Atoms by the worksheet's centrosymmetry flag, on the
  // calling thread.
  using Model::CreateAtomsFromSymmetry;
  void CreateAtomsFromSymmetry();

  // The atoms to draw (see the top of this file).  The range filling makes
  // them the scene's own array; ShareAtomsAsRenderAtoms makes them the
  // model's Atoms array itself, as a non-crystal build does first.
  void ShareAtomsAsRenderAtoms() { m_renderAtomsAreAtoms = true; }
  std::vector<Atom>& RenderAtoms() { return m_renderAtomsAreAtoms ? Atoms : m_aRenderAtoms; }
  const std::vector<Atom>& RenderAtoms() const { return m_renderAtomsAreAtoms ? Atoms : m_aRenderAtoms; }

  // The transform and the bounding box; NilObjectException when missing.
  const Transform& Trans() const;
  Exporter& NonCrystalBox();
  const Exporter& NonCrystalBox() const;

  std::unique_ptr<ConfigWindowLink> ConfigWindow;
  // True once the sphere placement has centred a non-crystal on its box.
  bool DisplaceModel = false;
  std::unique_ptr<DispRangeDialogLink> DispRangeWindow;
  std::shared_ptr<GroupGrid3D> Grid;
  std::optional<GridPlaneBlock> GridPlane;
  std::shared_ptr<GroupElem3D> HQAtoms;
  // True only when the last build offered the display-range dialog.
  bool ManyAtoms = false;
  std::optional<Exporter> m_clNonCrystalBox;
  // The imported atoms, taken before the symmetry expansion.
  std::vector<Atom> OriginalAtoms;
  // a min, a max, b min, b max, c min, c max.
  std::array<float, 6> Range{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
  float Scale = 1.0f;
  std::optional<Transform> trans;
  // The main window's stand-alone flag, as given to the initialisation.
  bool m_isStandAlone = true;

private:
  // Steps of both initialisations after the import: copies of the atoms,
  // the element list, a crystal's expansion, the bounding box of a
  // worksheet scene, the render data and the settings window.
  bool pInitializeFromAtoms(platform::Window* w, bool makeBox);
  // Shows the display-range dialog when asked and the model has more than
  // kManyAtomsLastIndex + 1 atoms, and takes the user's range; ManyAtoms
  // tells whether it was shown.
  void pOfferDispRange(bool ask, bool isCrystal);
  // Before a range filling: the render atoms become the scene's own array,
  // the display-range offer, the memory check (false, after the message,
  // when the range is refused) and room for the estimated render atoms.
  bool pPrepareRangeFilling(bool ask);
  // The sphere list, made when missing, of kind sphere.
  GroupElem3D& pSphereList();
  // The centring of a non-crystal on its bounding box.
  void pCentreOnBox();

  std::vector<Atom> m_aRenderAtoms;
  bool m_renderAtomsAreAtoms = false;
};

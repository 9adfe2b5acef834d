// The sphere placement: one sphere per render atom with the atom's
// Cartesian position, its element's colour and half its element's display
// size as radius, kind sphere and visible.  A non-crystal's bounding box
// grows by every position, and the first complete placement of a
// non-crystal scene moves the model so that the centre of the box is the
// origin.
#include "platform/RuntimeException.h"
#include "scene/ModelOpenGL.h"
#include "scene/SceneWorkers.h"
#include "scene/WorkerLoop.h"

#include "crystal/mAtom.h"

#include <cstdint>
#include <optional>

namespace {

// Places spheres 0 to the last render atom into the (sized) list, with one
// scratch element; `afterSphere` runs after each and returns false to stop.
// The box, when given, is grown on a copy that replaces it only when every
// sphere has been placed.  The result is false when it stopped.
template <class AfterSphere>
bool PlaceSpheres(const std::vector<Element>& elements, const std::vector<Atom>& atoms, GroupElem3D& list,
                  Exporter* box, AfterSphere&& afterSphere) {
  std::optional<Exporter> grown;
  if (box) grown = *box;
  Elem3D s;
  int cachedType = 0;
  const Element* element = nullptr;
  const std::int64_t n = static_cast<std::int64_t>(atoms.size()) - 1;
  for (std::int64_t i = 0; i <= n; ++i) {
    const Atom& a = atoms[static_cast<std::size_t>(i)];
    if (element == nullptr || a.Type != cachedType) {
      // An atomic number missing from the list takes element 0.
      const std::size_t k = mAtom::FindElementIndex(elements, a.Type);
      if (k >= elements.size()) throw OutOfBoundsException("The model has no element settings for its atoms.");
      element = &elements[k];
      cachedType = a.Type;
    }
    s.m_clSetup.myColor = element->myColor;
    s.Size(static_cast<double>(element->Size) / 2.0);
    s.m_vecPos.XYZ(a.X, a.Y, a.Z);
    if (grown) grown->CheckAtom(s);
    s.Type(Elem3DType::Sphere);
    list.CopyElem(i, s);
    if (!afterSphere(i)) return false;
  }
  if (box) *box = *grown;
  return true;
}

}  // namespace

GroupElem3D& ModelOpenGL::pSphereList() {
  if (!HQAtoms) HQAtoms = std::make_shared<GroupElem3D>();
  HQAtoms->Type(Elem3DType::Sphere);
  return *HQAtoms;
}

void ModelOpenGL::SetAtomPositions(bool isCrystal) {
  Exporter* box = isCrystal ? nullptr : &NonCrystalBox();
  GroupElem3D& list = pSphereList();
  const std::int64_t n = static_cast<std::int64_t>(RenderAtoms().size()) - 1;
  list.SetElemSize(n);
  list.SetVisibleSize(n);
  PlaceSpheres(Elements, RenderAtoms(), list, box, [](std::int64_t) { return true; });
  if (!isCrystal && !DisplaceModel) pCentreOnBox();
}

bool ModelOpenGL::SetAtomPositionsByThread(platform::Window* w, bool isCrystal) {
  Exporter* box = isCrystal ? nullptr : &NonCrystalBox();
  GroupElem3D& list = pSphereList();
  const std::int64_t n = static_cast<std::int64_t>(RenderAtoms().size()) - 1;
  if (list.SetElemSizeByThread(w, n)) return true;
  list.SetVisibleSize(n);

  SetAtomPositionsThread worker;
  worker.IsCrystal = isCrystal;
  worker.Elements = &Elements;
  worker.RenderAtoms = &RenderAtoms();
  worker.m_clNonCrystalBox = box;
  worker.HQAtoms = &list;
  const bool canceled = scene::RunWorker(w, "Set Atoms Positions", worker);
  // A placement stopped part way leaves the model and its box as they were.
  if (!isCrystal && !DisplaceModel && worker.Finished) pCentreOnBox();
  return canceled;
}

void ModelOpenGL::pCentreOnBox() {
  Exporter& box = NonCrystalBox();
  const Vector c((box.m_dXmax + box.m_dXmin) * 0.5, (box.m_dYmax + box.m_dYmin) * 0.5,
                 (box.m_dZmax + box.m_dZmin) * 0.5);
  std::vector<Atom>& atoms = RenderAtoms();
  const std::int64_t n = static_cast<std::int64_t>(atoms.size()) - 1;
  for (std::int64_t i = 0; i <= n; ++i) {
    Elem3D* e = HQAtoms->GetElem(i);
    if (e == nullptr) throw NilObjectException("Sphere " + std::to_string(i) + " has not been made.");
    Vector& p = e->Position();
    p.IncX(static_cast<float>(-c.X()));
    p.IncY(-c.Y());
    p.IncZ(-c.Z());
    Atom& a = atoms[static_cast<std::size_t>(i)];
    a.X = p.X();
    a.Y = p.Y();
    a.Z = p.Z();
  }
  box.m_dXmax -= c.X();
  box.m_dXmin -= c.X();
  box.m_dYmax -= c.Y();
  box.m_dYmin -= c.Y();
  box.m_dZmax -= c.Z();
  box.m_dZmin -= c.Z();
  DisplaceModel = true;
}

bool SetAtomPositionsThread::IsCanceled() const { return ProgressWindow != nullptr && ProgressWindow->Canceled(); }

void SetAtomPositionsThread::Event_Run() {
  if (Elements == nullptr || RenderAtoms == nullptr || HQAtoms == nullptr)
    throw NilObjectException("The sphere placement has no elements, render atoms or sphere list.");
  if (!IsCrystal && m_clNonCrystalBox == nullptr)
    throw NilObjectException("The sphere placement of a non-crystal has no bounding box.");
  scene::RunItemLoop(*this, static_cast<std::int64_t>(RenderAtoms->size()) - 1, [this](auto&& step) {
    return PlaceSpheres(*Elements, *RenderAtoms, *HQAtoms, IsCrystal ? nullptr : m_clNonCrystalBox, step);
  });
}

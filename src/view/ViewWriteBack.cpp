// The suite's worksheet: reading it into the view's document, and writing
// the chosen orientation (or a crystal's setting) back when the window
// closes or the user takes the shown view.
#include "view/ViewState.h"

#include "import/Exporter.h"
#include "platform/MsgBox.h"
#include "util/NumberText.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace view {

namespace {

constexpr const char* kNotFound = " workSheet file not found, change will not be reflected on the worksheet file.";
constexpr const char* kNotRead = " workSheet file could not be read, change will not be reflected on the worksheet file.";

bool IsReadableFile(const fs::path& f) {
  std::error_code ec;
  if (!fs::is_regular_file(f, ec)) return false;
  std::ifstream in(f, std::ios::binary);
  return in.good();
}

// The rotated positions as the bounding-box calculator reads a group.
class RotatedGroup {
public:
  explicit RotatedGroup(const std::vector<Vector>& positions) : m_positions(positions) {}
  struct Elem {
    const Vector& p;
    const Vector& Position() const { return p; }
  };
  std::int64_t GetSize() const { return static_cast<std::int64_t>(m_positions.size()); }
  Elem GetElem(std::int64_t i) const { return Elem{m_positions[static_cast<std::size_t>(i)]}; }

private:
  const std::vector<Vector>& m_positions;
};

}  // namespace

void ViewState::SetWSfile(const fs::path& file) {
  m_clWS = std::make_shared<WorkSheet1>();
  m_fiWSPath.clear();
  m_wsFileIdentity.reset();
  m_wsFileBytes.clear();
  if (file.empty()) return;
  // Taken before the reading: a file changed while it is read no longer
  // matches, and is not written over.
  const std::optional<mFiles::FileIdentity> identity = mFiles::GetFileIdentity(file);

  std::error_code ec;
  const std::string shown = fs::absolute(file, ec).string();
  std::string problem;
  std::string bytes;
  if (!fs::exists(file, ec)) {
    problem = shown + kNotFound;
  } else if (!IsReadableFile(file)) {
    problem = shown + kNotRead;
  } else {
    try {
      m_clWS->LoadFromFile(file, false, &bytes);
      // A worksheet read only in part (cut short, not well formed) is
      // treated as one that cannot be read: written back, the defaults that
      // stand in for what was missing would replace the user's values.
      if (!m_clWS->ReadWhole()) {
        problem = shown + kNotRead;
        constexpr std::size_t kListed = 10;
        const auto& problems = m_clWS->ReadProblems();
        for (std::size_t i = 0; i < problems.size() && i < kListed; ++i) problem += "\n- " + problems[i];
        if (problems.size() > kListed) problem += "\n- and " + Str(static_cast<std::int64_t>(problems.size() - kListed)) + " more";
        m_clWS = std::make_shared<WorkSheet1>();
      }
    } catch (const std::exception& e) {
      m_clWS = std::make_shared<WorkSheet1>();
      problem = shown + kNotRead + "\n" + e.what();
    }
  }
  if (!problem.empty()) {
    MsgBox(problem);
    m_isStandAlone = true;
    return;
  }
  m_fiWSPath = file;
  m_wsFileIdentity = identity;
  m_wsFileBytes = std::move(bytes);
  m_isStandAlone = false;
}

std::vector<Vector> ViewState::GetRotatedAtoms() const {
  // The 3x3 part of the matrix a frame loads: the view matrix scaled by the
  // drawing scale, entry by entry in float.
  const MatrixBlock& view = m_renderer.ModelViewMatrix();
  const double scale = m_renderer.Scale();
  float m[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = static_cast<float>(view(r, c) * scale);

  const GroupElem3D& spheres = m_renderer.Objects();
  std::vector<Vector> rotated;
  rotated.reserve(static_cast<std::size_t>(std::max<std::int64_t>(spheres.GetSize(), 0)));
  for (std::int64_t i = 0; i < spheres.GetSize(); ++i) {
    const Elem3D* e = spheres.GetElem(i);
    if (e == nullptr || (e->Type() != Elem3DType::Disc && e->Type() != Elem3DType::Sphere)) {
      rotated.emplace_back();
      continue;
    }
    const CoordBlock p = e->Position().GetAsBlock();
    float out[3];
    for (int r = 0; r < 3; ++r) {
      volatile float sum = 0.0f;  // rounded to float after every term
      for (int c = 0; c < 3; ++c)
        sum = static_cast<float>(static_cast<double>(sum) + static_cast<double>(m[r][c]) * p[c]);
      out[r] = sum;
    }
    rotated.emplace_back(out[0], out[1], out[2]);
  }
  return rotated;
}

void ViewState::pTakeShownView() {
  WorkSheet1& ws = *m_clWS;
  // With no spheres (a later load failed) there is no box to bound: the
  // stored one stays.
  const std::vector<Vector> rotated = GetRotatedAtoms();
  if (!rotated.empty()) {
    const bool nanometres =
        !ws.m_isCrystal && ws.GetImportConvToFracUnit() == WorkSheet1::eImportConvToFracUnit::Nanometer;
    Exporter box;
    ws.SetRotatedUnit(box.CalculateBox(RotatedGroup(rotated), nanometres ? 0.1 : 1.0));
  }

  // The shown rotation relative to the crystal-setting frame.
  MatrixBlock shown;
  OpenGLModule::IdentityMatrix(shown);
  OpenGLModule::CopyMatrix3x3(m_renderer.ModelViewMatrix(), shown);
  MatrixBlock frame;
  OpenGLModule::TransposeMatrix3x3(pCViewMatrix, frame);
  MatrixBlock relative;
  OpenGLModule::MultMatrix(frame, shown, relative);
  ws.SetMatrix(relative);

  ws.SetTranslation_modelview(pModelTranslate.GetAsBlock());
  ws.SetModelViewProjectionForLastView(m_sliderValue);
  if (ws.m_isCrystal) ws.Opt8 = m_nCrystalSetting;
  ws.IsTranslate_modelview(true);
  ws.SetModelViewState(WorkSheet1::eMODELVIEW_STATE::CHANGED);
}

void ViewState::UpdateWS(bool use) {
  // Without a file (the suite's worksheet was missing, unreadable or read
  // only in part) there is nothing to write to, whatever the mode.
  if (m_isStandAlone || !m_isLoaded || !m_hasInitialView || m_fiWSPath.empty()) return;
  WorkSheet1& ws = *m_clWS;
  // A save that leaves by exception (a value the writer refuses, a missing
  // Symmetry file) is told as a failed save, and the window closes all the
  // same: the old file stays as it was.
  try {
    ws.hasMW = true;
    ws.useRotation = !ws.m_isCrystal;
    if (use) {
      pTakeShownView();
    } else if (ws.m_isCrystal && ws.Opt8 != m_nCrystalSetting) {
      ws.Opt8 = m_nCrystalSetting;
      ws.SetModelViewState(WorkSheet1::eMODELVIEW_STATE::CHANGED);
    } else {
      ws.SetModelViewState(WorkSheet1::eMODELVIEW_STATE::NOT_CHANGED);
    }
    switch (pSaveWorksheet()) {
      case WorksheetSave::Saved:
        break;
      case WorksheetSave::ChangedByAnotherProgram: {
        std::error_code ec;
        MsgBox(fs::absolute(m_fiWSPath, ec).string() + kChangedByAnotherProgram);
        break;
      }
      case WorksheetSave::Failed:
        MsgBox(kSaveFailedMessage);
        break;
    }
  } catch (const std::exception& e) {
    const std::string detail = e.what();
    MsgBox(detail.empty() ? std::string(kSaveFailedMessage) : std::string(kSaveFailedMessage) + "\n" + detail);
  }
}

bool ViewState::pWorksheetFileUnchanged() const {
  return m_wsFileIdentity && mFiles::FileUnchanged(m_fiWSPath, *m_wsFileIdentity, m_wsFileBytes);
}

ViewState::WorksheetSave ViewState::pSaveWorksheet() {
  if (!pWorksheetFileUnchanged()) return WorksheetSave::ChangedByAnotherProgram;
  // Asked again by the writer just before it replaces the file: a change
  // made while the text was written is not written over either.
  bool changed = false;
  const auto unchanged = [this, &changed] {
    changed = !pWorksheetFileUnchanged();
    return !changed;
  };
  std::string written;
  if (!m_clWS->SaveToFile(m_fiWSPath, unchanged, written))
    return changed ? WorksheetSave::ChangedByAnotherProgram : WorksheetSave::Failed;
  // Taken after the rename that replaced the file.
  m_wsFileIdentity = mFiles::GetFileIdentity(m_fiWSPath);
  m_wsFileBytes = std::move(written);
  return WorksheetSave::Saved;
}

bool ViewState::ParameterChanged() const {
  if (!m_hasInitialView) return false;
  if (!OpenGLModule::CompareMatrixByStr(pInitialModelViewMatrix, m_renderer.ModelViewMatrix())) return true;
  if (pModelTranslate.X() != pInitialModelTranslate.X()) return true;
  if (pModelTranslate.Y() != pInitialModelTranslate.Y()) return true;
  if (pModelTranslate.Z() != pInitialModelTranslate.Z()) return true;
  return m_clWS->GetModelViewProjectionForLastView() != static_cast<double>(m_sliderValue);
}

bool ViewState::pAskToUseOrientation() {
  if (!m_isLoaded || m_clWS->m_isCrystal || !ParameterChanged()) return false;
  return AskYesNo(kUseOrientationQuestion) == platform::Answer::Yes;
}

void ViewState::CancelClose() {
  if (!m_isStandAlone && !m_bIsClosePushed && !m_bIsUseThisButtonPushed) {
    bool answer = false;
    if (!m_bIsUseOrientationMsgAnswered) {
      answer = pAskToUseOrientation();
      m_bIsUseOrientationMsgAnswered = true;
    }
    UpdateWS(answer);
  }
  m_isLoaded = false;
  pInit = false;
}

void ViewState::CloseButtonPushed() {
  m_bIsClosePushed = true;
  if (!m_isStandAlone) UpdateWS(pAskToUseOrientation());
  m_isLoaded = false;
  pInit = false;
}

void ViewState::UseThisOrientation() {
  m_bIsUseThisButtonPushed = true;
  if (!m_isStandAlone) UpdateWS(true);
  m_isLoaded = false;
  pInit = false;
}

}  // namespace view

#pragma once
// The two windows the scene opens, as the scene sees them: its settings
// window (element sizes and colours, display range, scale) and the
// display-range dialog offered for very large models.  The scene owns these
// interfaces; the user-interface layer implements them and installs a
// factory for each.  Until it does, the scene gets the stand-ins below: a
// settings window that stays hidden and does nothing, and a display-range
// dialog that closes at once leaving the range it was given.
#include "crystal/Atom.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class GroupElem3D;
class ModelOpenGL;
class Transform;

// The scene's settings window.  Made hidden; the main window shows it from
// its menu.
class ConfigWindowLink {
public:
  virtual ~ConfigWindowLink() = default;
  // The scene the window edits in place (TargetModel).
  virtual void SetTargetModel(ModelOpenGL* scene) = 0;
  // Fills the window from its scene; does not show it.
  virtual void Init() = 0;
  // While false, a close request only hides the window (unless the
  // application is quitting); while true the window really closes.
  virtual void SetDisposing(bool disposing) = 0;
  // The platform's close, which runs the close-request handling above.
  virtual void Close() = 0;
};

// The modal display-range dialog for very large models.  The scene sets the
// public properties, calls ShowModal, and reads Range back.
class DispRangeDialogLink {
public:
  virtual ~DispRangeDialogLink() = default;
  // Shows the dialog and returns once the user has closed it; the dialog
  // writes the user's range into Range.
  virtual void ShowModal() = 0;

  // Selects the crystal or the non-crystal way of counting atoms.
  bool isCrystal = false;
  // a min, a max, b min, b max, c min, c max.
  std::array<float, 6> Range{};
  const std::vector<Atom>* Atoms = nullptr;
  std::shared_ptr<GroupElem3D> HQAtoms;
  const Transform* trans = nullptr;
  // The bounding box's low corner (non-crystal count).
  double m_dXmin = 0.0;
  double m_dYmin = 0.0;
  double m_dZmin = 0.0;
};

// The stand-in settings window: hidden, does nothing.
class HiddenConfigWindow : public ConfigWindowLink {
public:
  void SetTargetModel(ModelOpenGL*) override {}
  void Init() override {}
  void SetDisposing(bool) override {}
  void Close() override {}
};

// The stand-in display-range dialog: closes at once, Range as given.
class ClosedDispRangeDialog : public DispRangeDialogLink {
public:
  void ShowModal() override {}
};

namespace scene {

using ConfigWindowFactory = std::function<std::unique_ptr<ConfigWindowLink>()>;
using DispRangeDialogFactory = std::function<std::unique_ptr<DispRangeDialogLink>()>;

// Install the factories the scene makes its windows with; an empty factory
// restores the stand-in.  Each returns the factory installed before.
ConfigWindowFactory SetConfigWindowFactory(ConfigWindowFactory factory);
DispRangeDialogFactory SetDispRangeDialogFactory(DispRangeDialogFactory factory);

// A new window from the installed factory.
std::unique_ptr<ConfigWindowLink> NewConfigWindow();
std::unique_ptr<DispRangeDialogLink> NewDispRangeDialog();

}  // namespace scene

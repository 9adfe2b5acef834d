#pragma once
// The modal display-range dialog of a very large model: it shows the
// model's atom count with a warning, lets the user type a narrower display
// range, counts the atoms that range would draw (nAtomCheck) and hands the
// range back when it closes.  It reads the scene's atoms, spheres and
// transform and writes nothing but its own Range.
#include "scene/SceneWindows.h"

#include <QDialog>

#include <array>
#include <cstdint>

class NumEditField;
class QLabel;
class QLineEdit;
class QPushButton;

namespace wDispRange {

class wDispRange : public QDialog, public DispRangeDialogLink {
  Q_OBJECT
public:
  // Builds the dialog ("DispRange", 280 by 366, fixed size), hidden.
  wDispRange();
  ~wDispRange() override;

  // Shows the dialog modally; returns once it has been hidden or closed.
  void ShowModal() override { exec(); }

  // The number of atoms the range would draw, by the rules the scene builds
  // with: for a crystal the copies of Atoms whose shifted fractional
  // coordinates lie in the range (whole shifts from floor(minimum) to
  // floor(maximum), both ends included); for a non-crystal the spheres
  // inside the range box (clamped to 0 to 1, widened by 0.001 of the box).
  // A swapped pair counts nothing: nAtomCheck sorts the pairs first.
  std::int64_t CountAtoms() const;
  // Sorts each pair of Range into (minimum, maximum).
  void AdjustRange();
  void nAtomCheck_Action();

  QPushButton* nAtomCheck = nullptr;
  std::array<NumEditField*, 6> efRange{};
  QPushButton* DispRangeOK = nullptr;
  QLineEdit* TextField1 = nullptr;
  QLabel* stRange2 = nullptr;
  std::vector<QLabel*> Labels;

protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override { close(); }

private:
  void Event_Activate();
  void pCreateControls();
  bool m_bHidingAsTyped = false;
};

// Installs the dialog as the one the scene offers for very large models.
void InstallFactory();

} // namespace wDispRange

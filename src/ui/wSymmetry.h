#pragma once
// The symmetry-operation list window ("Symmetry"): one row per operation of
// a model, its number and the twelve coefficients of the operation as three
// rows of a 3 x 4 matrix (columns "XX" to "ZT": output coordinate, then input
// coordinate or T for the translation).  The model-view window makes one on
// first use and calls Show with its model each time the menu item is chosen,
// and Fill while it is on screen when a load replaces the model.
#include "ui/ListWindow.h"

class Model;
class QTableWidget;

namespace wSymmetry {

// The message when memory does not suffice for the list.
inline constexpr char kNoMemoryMessage[] =
    "There is not enough memory to list the symmetry operations of this model.";

class wSymmetry : public ListWindow {
  Q_OBJECT
public:
  // The window, 500 by 300, with an empty list; shown at once.
  explicit wSymmetry(QWidget* parent = nullptr);

  // Refills the list from the model's operations; the window stays as it is
  // on screen (neither shown nor raised).
  void Fill(const Model& model);
  // Fills the window and shows it in front, also when it was hidden.
  void Show(const Model& model);

  QTableWidget* lSymmetry = nullptr;

protected:
  void resizeEvent(QResizeEvent* event) override;
};

} // namespace wSymmetry

#pragma once
#include "ui/controls/GDialog.h"

class QRadioButton;

// "Adjust Trades # Sequence": asks whether the selected trade of the
// Transactions screen moves one place up or down in its day's sequence. The
// screen tells it where the row stands before it opens and reads the
// direction after OK; the screen makes the move.
class CAdjustTimeDlg : public GDialog {
 public:
  static constexpr int kMoveUp = 1282;
  static constexpr int kMoveDown = 1283;

  explicit CAdjustTimeDlg(QWidget* parent = nullptr);

  // The row's index, or -1 for the last row (-2: nothing told).
  void SetPositionState(int state);
  // True for up; read after OK.
  bool IsUp() const { return m_Up; }

  bool OnInitDialog() override;

  QRadioButton* MoveUp() const { return m_MoveUp; }
  QRadioButton* MoveDown() const { return m_MoveDown; }

 private:
  QRadioButton* m_MoveUp;
  QRadioButton* m_MoveDown;
  bool m_Up = true;
  int m_State = -2;
};

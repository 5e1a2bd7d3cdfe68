#pragma once
#include <string>

#include "ui/controls/GDialog.h"

class QLabel;
class QLineEdit;

// Asks for a real value within plus or minus one thousand million under the
// caller's prompt. Continue takes only such a value, else it says why and
// stays open; Escape and the close box cancel.
class CNumericInputDlg : public GDialog {
 public:
  static constexpr int kIdLabel = 1770;
  static constexpr int kIdEdit = 1663;

  explicit CNumericInputDlg(QWidget* parent = nullptr);

  void SetValue(double value) { m_Value = value; }
  // For a total that cannot be negative: a value below 0 is refused with a
  // message. Off at construction.
  void SetNonNegative(bool nonNegative) { m_NonNegative = nonNegative; }
  double GetValue() const { return m_Value; }

  void InitToolTips() override;
  bool OnInitDialog() override;
  void accept() override;

  QLineEdit* Edit() const { return m_edit; }
  QLabel* Label() const { return m_label; }

  // The prompt; the default one when left empty. Set before the dialog shows.
  std::string m_Label;

 private:
  double m_Value = 0.0;
  bool m_NonNegative = false;
  QLabel* m_label;
  QLineEdit* m_edit;
};

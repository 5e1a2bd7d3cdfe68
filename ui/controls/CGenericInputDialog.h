#pragma once
#include <string>

#include "ui/controls/GDialog.h"
#include "ui/controls/InputModels.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a settlement price (or another plain number under the caller's
// prompt): OK takes only a valid number, else it says why and stays open with
// the text as typed.
class CGenericInputDialog : public GDialog {
 public:
  static constexpr int kIdPrompt = 1200;
  static constexpr int kIdEdit = 1596;

  explicit CGenericInputDialog(double value, QWidget* parent = nullptr);

  void SetPrompt(const std::string& prompt);
  // The text confirmed (the first text until then) and the number it reads as.
  const std::string& Text() const { return m_Text; }
  double Value() const { return GenericInputModel::Read(m_Text); }

  void InitToolTips() override;
  bool OnInitDialog() override;
  void accept() override;

  QLineEdit* Edit() const { return m_edit; }

 private:
  GenericInputModel m_model;
  std::string m_Text;
  QLabel* m_prompt;
  QLineEdit* m_edit;
};

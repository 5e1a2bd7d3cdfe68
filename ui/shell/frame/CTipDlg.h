#pragma once
#include <map>

#include "ui/controls/GDialog.h"

class GFontStatic;
class HTipDialog;
class QCheckBox;
class QPushButton;

// The form of the tips and welcome dialog: a black strip with the picture at
// the left, the heading and the advice text, the "Show tips on startup" box
// and the buttons of the mode. Every button goes to the model, whose texts
// and enabled states are read back.
class CTipDlg : public GDialog {
 public:
  CTipDlg(HTipDialog& model, QWidget* parent = nullptr);
  void InitToolTips() override;
  void reject() override;

  // A button or static of the dialog by its id; null for another id.
  QPushButton* Button(int id) const;
  GFontStatic* Static(int id) const;
  QCheckBox* ShowOnStartupBox() const { return m_show; }

  // Registers the form with the page host.
  static void Register();

 private:
  void Refresh();
  void Press(int id);

  HTipDialog& m_model;
  QCheckBox* m_show = nullptr;
  std::map<int, QPushButton*> m_buttons;
  std::map<int, GFontStatic*> m_statics;
};

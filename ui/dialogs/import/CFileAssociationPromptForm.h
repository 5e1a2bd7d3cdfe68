#pragma once
#include "ui/controls/GDialog.h"

class CFileAssociationPromptDlg;
class QCheckBox;

// The form of the question "Associate <extension> Files": the explanation,
// "Don't ask me again." (1862), Yes (the default button, Enter) and No
// (also Escape and the close box).
class CFileAssociationPromptForm : public GDialog {
 public:
  CFileAssociationPromptForm(CFileAssociationPromptDlg& model, QWidget* parent = nullptr);
  void InitToolTips() override;
  void reject() override;

 private:
  CFileAssociationPromptDlg& m;
  QCheckBox* m_DontAsk;
};

namespace qmui {
// Registers the form with the page host.
void RegisterFileAssociationPromptForm();
}  // namespace qmui

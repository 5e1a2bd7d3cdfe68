#pragma once
#include "ui/controls/GDialog.h"

class CHoverButton;
class QLabel;

// Help > About: the product picture, the version line and the support
// address on white; OK (or Enter) closes it.
class CAboutDlg : public GDialog {
 public:
  static constexpr int kVersionId = 1330;

  explicit CAboutDlg(QWidget* parent = nullptr);

  QString VersionLine() const;
  QString SupportLine() const;
  CHoverButton* OkButton() const { return m_Ok; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CHoverButton* m_Ok;
  QLabel* m_Version;
  QLabel* m_Support;
};

#pragma once
#include <QDialog>

#include "ui/controls/GToolTipMap.h"

class QTabWidget;

// The base of the program's dialogs: help texts per control (the help mode
// shows them, F1 runs the application's help command) and a set-up that runs
// once before the dialog is first shown.
//
// A dialog fills m_ToolTips in InitToolTips, one text per control id (OK 1,
// Cancel 2). When it overrides OnInitDialog it calls this one first, which
// runs InitToolTips, and does its own set-up after it.
class GDialog : public QDialog {
 public:
  explicit GDialog(QWidget* parent = nullptr);

  // Fills m_ToolTips; empty here.
  virtual void InitToolTips() {}
  // Called on a dialog hosted as a page of a tab widget each time that tab
  // has been made current (see HostDialogPages); empty here.
  virtual void OnActivatePage() {}
  // Runs once, before the first showing: InitToolTips. True to show the
  // dialog.
  virtual bool OnInitDialog();

  // Shows the help popup for a control id at a screen point: the control's
  // text, or the default sentence.
  void ShowHelpPopup(const QPoint& globalPos, unsigned int id);

  // Whether OnInitDialog has run.
  bool IsInitialised() const { return m_initialised; }

  void setVisible(bool visible) override;
  // The width that shows the window's title whole in its title bar (at most
  // the screen's).
  int WholeTitleWidth() const;

  GToolTipMap m_ToolTips;

 private:
  void KeepTitleWhole();
  bool m_initialised = false;
};

// Lets the tab widget call OnActivatePage on a GDialog page whenever that
// page becomes current.
void HostDialogPages(QTabWidget* tabs);

#pragma once
#include <functional>
#include <string>
#include <vector>

#include <QDialog>
#include <QWidget>

#include "ui/controls/GToolTipMap.h"

class GPropertySheet;
class QDialogButtonBox;
class QPushButton;
class QTabWidget;

// One page of a sheet. The sheet initialises a page when it is first shown;
// the page registers the help texts of its controls with the sheet then
// (AddToolTip), so control ids must be distinct across one sheet's pages: a
// later text of an id replaces the earlier one. Pages never shown are never
// initialised and never applied.
class GPropertyPage : public QWidget {
 public:
  explicit GPropertyPage(const QString& title, QWidget* parent = nullptr);
  const QString& Title() const { return m_title; }

  // Runs once, when the page is first shown.
  virtual void OnInitPage() {}
  // OK and Apply: take the page's changes; false keeps the sheet open.
  virtual bool OnApply() { return true; }

  // Marks the page changed (Apply becomes available) or not.
  void SetModified(bool modified = true);
  // Registers a help text with the sheet the page belongs to.
  void AddToolTip(unsigned int id, const std::string& text);
  GPropertySheet* Sheet() const { return m_sheet; }
  bool IsModified() const { return m_modified; }
  // True once the page was shown (and initialised).
  bool WasShown() const { return m_shown; }
  // The page's number in the sheet's full list of pages (the start index
  // names it).
  int Index() const { return m_index; }

 private:
  friend class GPropertySheet;
  QString m_title;
  GPropertySheet* m_sheet = nullptr;
  bool m_modified = false;
  bool m_shown = false;
  int m_index = 0;
};

// A tabbed sheet with OK, Cancel and Apply, its pages' help texts in one map.
class GPropertySheet : public QDialog {
 public:
  // Button ids of the sheet.
  static constexpr int kIdApply = 0x3021;

  // selectPage: the number of the page shown first.
  explicit GPropertySheet(const QString& caption, QWidget* parent = nullptr, int selectPage = 0);

  // Adds a page (the sheet takes it over) under its number in the sheet's
  // full list of pages; -1 numbers it by its position. A sheet that leaves
  // some pages out still opens on the page its start number names.
  void AddPage(GPropertyPage* page, int index = -1);
  void AddToolTip(unsigned int id, const std::string& text) { m_ToolTips.SetToolTip(id, text); }

  // Runs once, before the first showing: selects the start page, which is
  // initialised as it is shown.
  virtual bool OnInitDialog();

  QTabWidget* Tabs() const { return m_tabs; }
  // Wizard mode: the page tabs and the OK, Cancel and Apply buttons are
  // hidden; the sheet moves between pages through its own buttons, which it
  // adds to Buttons().
  void SetWizardMode();
  bool IsWizard() const { return m_wizard; }
  QDialogButtonBox* Buttons() const { return m_buttons; }
  QPushButton* ApplyButton() const { return m_apply; }
  // Runs OnApply of every page shown so far, in page order; a page that
  // refuses stops the run and is shown; false then.
  bool ApplyPages();
  // True once a page's changes were taken (by Apply or OK): they stay taken
  // when the sheet is cancelled afterwards.
  bool WasApplied() const { return m_applied; }
  // Called after the Apply button's run took every page's changes, while the
  // sheet stays open (OK's run is followed up by whoever opened the sheet).
  void SetAppliedHandler(std::function<void()> handler) { m_onApplied = std::move(handler); }
  // The page of a number, or null.
  GPropertyPage* PageOfIndex(int index) const;

  void setVisible(bool visible) override;
  void accept() override;

  GToolTipMap m_ToolTips;

 private:
  friend class GPropertyPage;
  void PageModified();
  void PageShown(int tab);

  QTabWidget* m_tabs;
  QDialogButtonBox* m_buttons;
  QPushButton* m_apply;
  std::vector<GPropertyPage*> m_pages;
  int m_selectPage;
  bool m_initialised = false;
  bool m_applied = false;
  bool m_wizard = false;
  std::function<void()> m_onApplied;
};

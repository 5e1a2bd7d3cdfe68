#pragma once
#include <string>
#include <vector>

#include <QDialog>
#include <QWidget>

#include "ui/controls/GToolTipMap.h"

class GPropertySheet;
class QDialogButtonBox;
class QPushButton;
class QTabWidget;

// One page of a sheet. The sheet initialises its pages in the order they
// were added; a page registers the help texts of its controls with the sheet
// then (AddToolTip), so control ids must be distinct across one sheet's
// pages: a later text of an id replaces the earlier one.
class GPropertyPage : public QWidget {
 public:
  explicit GPropertyPage(const QString& title, QWidget* parent = nullptr);
  const QString& Title() const { return m_title; }

  // Runs once, when the sheet initialises.
  virtual void OnInitPage() {}
  // OK and Apply: take the page's changes; false keeps the sheet open.
  virtual bool OnApply() { return true; }

  // Marks the page changed (Apply becomes available) or not.
  void SetModified(bool modified = true);
  // Registers a help text with the sheet the page belongs to.
  void AddToolTip(unsigned int id, const std::string& text);
  GPropertySheet* Sheet() const { return m_sheet; }

 private:
  friend class GPropertySheet;
  QString m_title;
  GPropertySheet* m_sheet = nullptr;
};

// A tabbed sheet with OK, Cancel and Apply, its pages' help texts in one map.
class GPropertySheet : public QDialog {
 public:
  // Button ids of the sheet.
  static constexpr int kIdApply = 0x3021;

  explicit GPropertySheet(const QString& caption, QWidget* parent = nullptr, int selectPage = 0);

  // Adds a page (the sheet takes it over).
  void AddPage(GPropertyPage* page);
  void AddToolTip(unsigned int id, const std::string& text) { m_ToolTips.SetToolTip(id, text); }

  // Runs once, before the first showing: the pages' OnInitPage in order.
  virtual bool OnInitDialog();

  QTabWidget* Tabs() const { return m_tabs; }
  QPushButton* ApplyButton() const { return m_apply; }
  // Runs OnApply of every page; false when one refused.
  bool ApplyPages();

  void setVisible(bool visible) override;
  void accept() override;

  GToolTipMap m_ToolTips;

 private:
  friend class GPropertyPage;
  void PageModified(bool modified);

  QTabWidget* m_tabs;
  QDialogButtonBox* m_buttons;
  QPushButton* m_apply;
  std::vector<GPropertyPage*> m_pages;
  int m_selectPage;
  bool m_initialised = false;
};

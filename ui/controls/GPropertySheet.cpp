/*
 * Runs a tabbed dialog whose pages are initialised late and applied together. AddPage gives a page
 * its sheet and its number; the first setVisible(true) runs OnInitDialog, which picks the start
 * tab, and later tab changes reach PageShown, which runs a page's OnInitPage once. The shown flag
 * set there also decides which pages ApplyPages visits. Pages report edits through SetModified,
 * and the Apply button follows their flags. The start page has to be added before the first
 * showing, or its number finds nothing.
 */
#include "ui/controls/GPropertySheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/controls/DialogIds.h"
#include "ui/controls/HelpSupport.h"

GPropertyPage::GPropertyPage(const QString& title, QWidget* parent) : QWidget(parent), m_title(title) {}

void GPropertyPage::SetModified(bool modified) {
  m_modified = modified;
  if (m_sheet) m_sheet->PageModified();
}

// The text is dropped while the page has no sheet; by the time OnInitPage runs, AddPage has set
// it.
void GPropertyPage::AddToolTip(unsigned int id, const std::string& text) {
  if (m_sheet) m_sheet->AddToolTip(id, text);
}

GPropertySheet::GPropertySheet(const QString& caption, QWidget* parent, int selectPage)
    : QDialog(parent), m_selectPage(selectPage) {
  setWindowTitle(caption);
  m_tabs = new QTabWidget(this);
  m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  SetDialogId(m_buttons->button(QDialogButtonBox::Ok), 1);
  SetDialogId(m_buttons->button(QDialogButtonBox::Cancel), 2);
  m_apply = m_buttons->button(QDialogButtonBox::Apply);
  SetDialogId(m_apply, kIdApply);
  m_apply->setEnabled(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_tabs);
  layout->addWidget(m_buttons);
  connect(m_buttons, &QDialogButtonBox::accepted, this, &GPropertySheet::accept);
  connect(m_buttons, &QDialogButtonBox::rejected, this, &GPropertySheet::reject);
  connect(m_apply, &QPushButton::clicked, this, [this] {
    if (ApplyPages() && m_onApplied) m_onApplied();
  });
  // QTabWidget already reports a change when its first tab is added; the flag keeps that page from
  // being initialised before the start page is chosen.
  connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
    if (m_initialised) PageShown(tab);
  });
  // Ctrl+Tab and Ctrl+Shift+Tab go through the pages wherever the focus is
  // (a list with the focus would otherwise take the key for its search).
  auto step = [this](int by) {
    if (m_wizard) return;
    const int count = m_tabs->count();
    // Adding count keeps the sum from going negative: of 3 pages, a step back from 0 gives (0 - 1
    // + 3) % 3 = 2.
    if (count > 0) m_tabs->setCurrentIndex((m_tabs->currentIndex() + by + count) % count);
  };
  for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_Tab)})
    connect(new QShortcut(key, this), &QShortcut::activated, this, [step] { step(1); });
  for (const QKeySequence& key :
       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)})
    connect(new QShortcut(key, this), &QShortcut::activated, this, [step] { step(-1); });
  InstallHelp(this, &m_ToolTips);
}

void GPropertySheet::SetWizardMode() {
  m_wizard = true;
  m_tabs->tabBar()->hide();
  m_tabs->setDocumentMode(true);
  // Out of the box (which would show them again), kept hidden beside it.
  for (auto which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel, QDialogButtonBox::Apply})
    if (QPushButton* button = m_buttons->button(which)) {
      // removeButton does not delete the button but leaves it without a parent; the sheet becomes
      // its owner, and m_apply stays valid for PageModified.
      m_buttons->removeButton(button);
      button->setParent(this);
      button->hide();
    }
}

void GPropertySheet::AddPage(GPropertyPage* page, int index) {
  if (!page) return;
  page->m_sheet = this;
  page->m_index = index < 0 ? static_cast<int>(m_pages.size()) : index;
  m_pages.push_back(page);
  m_tabs->addTab(page, page->Title());
}

GPropertyPage* GPropertySheet::PageOfIndex(int index) const {
  for (GPropertyPage* page : m_pages)
    if (page->m_index == index) return page;
  return nullptr;
}

bool GPropertySheet::OnInitDialog() {
  if (GPropertyPage* start = PageOfIndex(m_selectPage)) m_tabs->setCurrentWidget(start);
  // If the start tab was current already, no change is signalled, so the page is initialised here;
  // otherwise m_shown makes this call do nothing.
  PageShown(m_tabs->currentIndex());
  return true;
}

void GPropertySheet::PageShown(int tab) {
  auto* page = dynamic_cast<GPropertyPage*>(m_tabs->widget(tab));
  if (!page || page->m_shown) return;
  page->m_shown = true;
  page->OnInitPage();
}

// Pages before a refusing one stay taken: if the second of three refuses, the first has its flag
// cleared and the third is not asked.
bool GPropertySheet::ApplyPages() {
  for (GPropertyPage* page : m_pages) {
    if (!page->m_shown) continue;
    if (!page->OnApply()) {
      m_tabs->setCurrentWidget(page);
      PageModified();
      return false;
    }
    m_applied = true;
    page->m_modified = false;
  }
  PageModified();
  return true;
}

void GPropertySheet::PageModified() {
  bool any = false;
  for (GPropertyPage* page : m_pages) any = any || page->m_modified;
  m_apply->setEnabled(any);
}

void GPropertySheet::setVisible(bool visible) {
  if (visible && !m_initialised) {
    // Set before OnInitDialog, because the tab handler ignores changes until then.
    m_initialised = true;
    if (!OnInitDialog()) return;
  }
  QDialog::setVisible(visible);
}

void GPropertySheet::accept() {
  if (ApplyPages()) QDialog::accept();
}

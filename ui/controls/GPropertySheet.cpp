#include "ui/controls/GPropertySheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/controls/DialogIds.h"
#include "ui/controls/HelpSupport.h"

GPropertyPage::GPropertyPage(const QString& title, QWidget* parent) : QWidget(parent), m_title(title) {}

void GPropertyPage::SetModified(bool modified) {
  if (m_sheet) m_sheet->PageModified(modified);
}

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
    if (ApplyPages()) m_apply->setEnabled(false);
  });
  InstallHelp(this, &m_ToolTips);
}

void GPropertySheet::AddPage(GPropertyPage* page) {
  if (!page) return;
  page->m_sheet = this;
  m_pages.push_back(page);
  m_tabs->addTab(page, page->Title());
}

bool GPropertySheet::OnInitDialog() {
  for (GPropertyPage* page : m_pages) page->OnInitPage();
  if (m_selectPage >= 0 && m_selectPage < m_tabs->count()) m_tabs->setCurrentIndex(m_selectPage);
  return true;
}

bool GPropertySheet::ApplyPages() {
  for (GPropertyPage* page : m_pages)
    if (!page->OnApply()) {
      m_tabs->setCurrentWidget(page);
      return false;
    }
  return true;
}

void GPropertySheet::PageModified(bool modified) { m_apply->setEnabled(modified); }

void GPropertySheet::setVisible(bool visible) {
  if (visible && !m_initialised) {
    m_initialised = true;
    if (!OnInitDialog()) return;
  }
  QDialog::setVisible(visible);
}

void GPropertySheet::accept() {
  if (ApplyPages()) QDialog::accept();
}

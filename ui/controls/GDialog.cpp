#include "ui/controls/GDialog.h"

#include <QTabWidget>

#include "ui/controls/HelpSupport.h"

GDialog::GDialog(QWidget* parent) : QDialog(parent) { InstallHelp(this, &m_ToolTips); }

bool GDialog::OnInitDialog() {
  InitToolTips();
  return true;
}

void GDialog::ShowHelpPopup(const QPoint& globalPos, unsigned int id) {
  ::ShowHelpPopup(this, globalPos, m_ToolTips.GetToolTip(id));
}

void GDialog::setVisible(bool visible) {
  if (visible && !m_initialised) {
    m_initialised = true;
    if (!OnInitDialog()) return;
  }
  QDialog::setVisible(visible);
}

void HostDialogPages(QTabWidget* tabs) {
  if (!tabs) return;
  QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [tabs](int index) {
    if (auto* page = dynamic_cast<GDialog*>(tabs->widget(index))) page->OnActivatePage();
  });
}

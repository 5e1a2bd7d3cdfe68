#include "ui/controls/GDialog.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QScreen>
#include <QTabWidget>

#include <algorithm>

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
  if (visible && !isVisible()) KeepTitleWhole();
  QDialog::setVisible(visible);
}

int GDialog::WholeTitleWidth() const {
  // The title bar's text in its own font, and its icon, buttons and margins.
  constexpr int kTitleBarAllowance = 120;
  // Window managers draw the title bold and often larger than the dialog's
  // text: measured so, a title is never cut at the desktop's usual sizes.
  QFont title = QApplication::font("QMdiSubWindowTitleBar");
  title.setBold(true);
  if (title.pointSizeF() > 0) title.setPointSizeF(title.pointSizeF() * 1.2);
  const QFontMetrics metrics(title);
  int wanted = metrics.horizontalAdvance(windowTitle()) + kTitleBarAllowance;
  if (const QScreen* shown = screen()) wanted = std::min(wanted, shown->availableGeometry().width());
  return wanted;
}

void GDialog::KeepTitleWhole() {
  // A dialog sized by its controls alone can be narrower than its title,
  // which the window manager then cuts in the middle ("Undo Exercise/A...
  // n/Expire Events").
  const int wanted = WholeTitleWidth();
  if (minimumWidth() < wanted && !(windowFlags() & Qt::MSWindowsFixedSizeDialogHint)) {
    if (!testAttribute(Qt::WA_Resized)) adjustSize();
    if (width() < wanted) resize(wanted, height());
  }
}

void HostDialogPages(QTabWidget* tabs) {
  if (!tabs) return;
  QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [tabs](int index) {
    if (auto* page = dynamic_cast<GDialog*>(tabs->widget(index))) page->OnActivatePage();
  });
}

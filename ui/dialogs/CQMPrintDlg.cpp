#include "ui/dialogs/CQMPrintDlg.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QSpinBox>
#include <algorithm>

CQMPrintDlg::CQMPrintDlg(QPrinter* printer, int pageCount, QWidget* parent)
    : QPrintDialog(printer, parent), m_pageCount(std::max(1, pageCount)) {
  setWindowTitle(tr("Print"));
  setMinMax(1, m_pageCount);
  setFromTo(1, m_pageCount);
  setOption(QAbstractPrintDialog::PrintSelection, false);
  setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  setOption(QAbstractPrintDialog::PrintCollateCopies, false);
  setOption(QAbstractPrintDialog::PrintPageRange, true);
  setOption(QAbstractPrintDialog::PrintShowPageSize, true);
  setPrintRange(QAbstractPrintDialog::AllPages);
  GiveFieldsLetters();
}

void CQMPrintDlg::GiveFieldsLetters() {
  // Every field is reached by Alt and a letter of its label, the letters all
  // different: N the printer, R its properties, I the output file, O the
  // options, A all pages, G a page range, T its last page, C the copies and
  // P the Print button. The desktop's dialog gives F to the output file, the
  // letter of the page range's "from" here.
  auto spin = [this](const char* name) { return findChild<QSpinBox*>(QLatin1String(name)); };
  for (QLabel* label : findChildren<QLabel*>()) {
    const QString text = label->text().remove(QLatin1Char('&'));
    if (text == QLatin1String("Output file:")) {
      label->setText(tr("Output f&ile:"));
      if (auto* file = findChild<QLineEdit*>(QStringLiteral("filename"))) label->setBuddy(file);
    } else if (text == QLatin1String("to") && spin("to")) {
      label->setText(tr("&to"));
      label->setBuddy(spin("to"));
    } else if (text == QLatin1String("Copies:") && spin("copies")) {
      label->setText(tr("&Copies:"));
      label->setBuddy(spin("copies"));
    }
  }
  for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
    if (button->objectName() == QLatin1String("printAll"))
      button->setText(tr("Print &all"));
    else if (button->objectName() == QLatin1String("printRange"))
      button->setText(tr("Pa&ges from"));
  }
}

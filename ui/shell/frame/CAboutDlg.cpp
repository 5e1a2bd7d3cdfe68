/*
 * Builds the About dialog in its constructor: a picture, a version line, a mail address for help
 * and an OK button, stacked in one column on white. Both texts are assembled once there, and the
 * two getters read them back from the labels. OK and an unmodified Return or Enter end the dialog
 * through accept().
 */
#include "ui/shell/frame/CAboutDlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "core/AppState.h"
#include "ui/controls/CHoverButton.h"
#include "ui/controls/DialogIds.h"
#include "ui/shell/app/AppStartup.h"
#include "ui/shell/frame/CWelcomeView.h"

CAboutDlg::CAboutDlg(QWidget* parent) : GDialog(parent) {
  setWindowTitle(QStringLiteral("About Quillmark"));
  // The colours are set on the dialog's own palette, and autoFillBackground makes it paint them.
  // Black text is set together with the white ground so that a dark desktop theme can't leave
  // light text on white.
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  setPalette(white);
  setAutoFillBackground(true);

  auto* picture = new GPictureFrame(AboutPicture(), QSize(337, 60), this);
  m_Version = new QLabel(QStringLiteral("%1 Version %2")
                             .arg(QString::fromLatin1(kQuillmarkProduct), QString::fromLatin1(kQuillmarkVersion)),
                         this);
  m_Version->setAlignment(Qt::AlignCenter);
  m_Version->setTextFormat(Qt::PlainText);
  SetDialogId(m_Version, kVersionId);
  m_Support = new QLabel(QStringLiteral("For help with the program, write to\n%1").arg(QString::fromLatin1(kSupportMailAddress)),
                         this);
  m_Support->setAlignment(Qt::AlignCenter);
  m_Support->setTextFormat(Qt::PlainText);
  // Lets the user mark the address with the mouse and copy it.
  m_Support->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_Ok = new CHoverButton(QStringLiteral("OK"), this);
  SetDialogId(m_Ok, 1);
  m_Ok->setMinimumWidth(DialogUnitsToPixels(this, QSize(50, 14)).width());
  connect(m_Ok, &QAbstractButton::clicked, this, &QDialog::accept);

  // The template's order and proportions: picture, version line, a gap,
  // the support lines, OK.
  const QSize unit = DialogUnitsToPixels(this, QSize(6, 6));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(unit.width(), unit.height(), unit.width(), unit.height());
  layout->addWidget(picture, 0, Qt::AlignHCenter);
  layout->addSpacing(DialogUnitsToPixels(this, QSize(0, 12)).height());
  layout->addWidget(m_Version);
  layout->addStretch(1);
  layout->addSpacing(DialogUnitsToPixels(this, QSize(0, 40)).height());
  layout->addWidget(m_Support);
  layout->addSpacing(unit.height());
  layout->addWidget(m_Ok, 0, Qt::AlignHCenter);
  m_Ok->setFocus();
}

QString CAboutDlg::VersionLine() const { return m_Version->text(); }
QString CAboutDlg::SupportLine() const { return m_Support->text(); }

// A plain Return or Enter that reaches the dialog accepts it directly. Other keys, and either key
// with a modifier, go on to GDialog.
void CAboutDlg::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() == Qt::NoModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    accept();
    return;
  }
  GDialog::keyPressEvent(event);
}

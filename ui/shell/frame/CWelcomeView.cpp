#include "ui/shell/frame/CWelcomeView.h"

#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

CWelcomeView::CWelcomeView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("WelcomeView"));
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
  auto* mark = new QLabel(this);
  mark->setPixmap(QIcon(QStringLiteral(":/icons/quillmark.svg")).pixmap(QSize(64, 64)));
  mark->setAlignment(Qt::AlignCenter);
  layout->addWidget(mark);
  auto* title = new QLabel(tr("Welcome to Quillmark"), this);
  QFont font = title->font();
  font.setPointSizeF(font.pointSizeF() * 1.8);
  font.setBold(true);
  title->setFont(font);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  auto* hint = new QLabel(tr("Records, lots and tax reports for your brokerage accounts."), this);
  hint->setAlignment(Qt::AlignCenter);
  layout->addWidget(hint);
  layout->addStretch(2);
}

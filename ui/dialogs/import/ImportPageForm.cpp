/*
 * Carries out the cycle shared by the page forms: run a model operation, then either close with
 * the model's result or show its state again. Buttons from MakeButton go through AfterAction,
 * while Escape and the close box come in through reject. The model decides when the page ends, so
 * the window stays open until HasEnded is true.
 */
#include "ui/dialogs/import/ImportPageForm.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "import/wizard/SupportLink.h"
#include "ui/controls/DialogIds.h"

namespace qmui {

// Leaves Refresh to the derived constructors: called from here it would reach the empty base
// version, before their widgets exist.
ImportPageForm::ImportPageForm(WizardPageModel& model, QWidget* parent) : GDialog(parent), m_model(model) {
  setWindowTitle(Q(model.Caption()));
  setSizeGripEnabled(true);
}

QPushButton* ImportPageForm::Button(int id) const { return qobject_cast<QPushButton*>(FindDialogControl(this, id)); }

void ImportPageForm::AfterAction() {
  if (m_model.HasEnded()) {
    done(m_model.EndResult());
    return;
  }
  setWindowTitle(Q(m_model.Caption()));
  Refresh();
}

// Does not call the base reject, which would close the window even when the model refuses to end
// the page.
void ImportPageForm::reject() {
  OnEscape();
  if (m_model.HasEnded()) done(m_model.EndResult());
  else Refresh();
}

void ImportPageForm::showEvent(QShowEvent* event) {
  // Done on show because the derived constructors have created their views by then; the search
  // also reaches views nested in group boxes.
  for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) view->setTabKeyNavigation(false);
  GDialog::showEvent(event);
}

QPushButton* ImportPageForm::MakeButton(const QString& text, int id, std::function<void()> action) {
  auto* button = new QPushButton(text, this);
  // Push buttons in a dialog are auto-default, so a focused one would take Enter from the button
  // marked as default.
  button->setAutoDefault(false);
  SetDialogId(button, id);
  connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
    // An empty action is allowed; the button then only runs AfterAction.
    if (action) action();
    AfterAction();
  });
  return button;
}

QHBoxLayout* ImportPageForm::WizardButtons(std::function<void()> onBack, std::function<void()> onContinue,
                                           const QString& continueText) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  if (onBack) row->addWidget(MakeButton(tr("Back"), 1488, std::move(onBack)));
  QPushButton* next = MakeButton(continueText, 1, std::move(onContinue));
  next->setDefault(true);
  row->addWidget(next);
  // Calls OnEscape and not reject, since MakeButton already adds AfterAction and the page would
  // otherwise be finished twice.
  row->addWidget(MakeButton(tr("Cancel"), 2, [this] { OnEscape(); }));
  return row;
}

QWidget* ImportPageForm::SupportLinkRow(QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new QLabel(tr("If you need help, refer to QM's Help or this link:"), box));
  auto* link = new QPushButton(Q(SupportPageAddress()), box);
  link->setFlat(true);
  link->setAutoDefault(false);
  link->setCursor(Qt::PointingHandCursor);
  QPalette blue = link->palette();
  blue.setColor(QPalette::ButtonText, QColor(0, 0, 255));
  link->setPalette(blue);
  SetDialogId(link, 1439);
  // Connected directly and not through MakeButton, so opening the link neither refreshes nor
  // closes the page.
  connect(link, &QPushButton::clicked, this, [] { OpenSupportPage(); });
  row->addWidget(link);
  row->addStretch(1);
  return box;
}

QLabel* ImportPageForm::MakeLabel(const std::string& text, int id) {
  auto* label = new QLabel(Q(text), this);
  label->setWordWrap(true);
  if (id) SetDialogId(label, id);
  return label;
}

}  // namespace qmui

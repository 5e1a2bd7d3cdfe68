#pragma once
#include <functional>
#include <memory>
#include <string>

#include <QLabel>
#include <QPushButton>
#include <QString>

#include "import/wizard/WizardPage.h"
#include "ui/controls/GDialog.h"

class QBoxLayout;
class QHBoxLayout;


class QWidget;

namespace qmui {

// Text between the models (UTF-8) and the widgets.
inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }

// The base of the forms of the import and sync pages: a thin Qt window over
// one page model. Every user action calls the model's operation and then
// AfterAction, which closes the window with the model's answer once the
// model ended the page, else shows the model's state again (Refresh).
// Escape and the window's close box are the model's Cancel.
class ImportPageForm : public GDialog {
 public:
  ImportPageForm(WizardPageModel& model, QWidget* parent);

  WizardPageModel& Model() const { return m_model; }
  // The buttons of the wizard steps by their dialog ids (Back 1488, Continue
  // 1, Cancel 2); null when the form has none.
  QPushButton* Button(int id) const;

 protected:
  // Closes with the model's answer when the page ended; else Refresh.
  void AfterAction();
  // Shows the model's state in the widgets.
  virtual void Refresh() {}
  // Escape, the close box and "Cancel": the model's Cancel unless a form
  // knows better.
  virtual void OnEscape() { m_model.OnCancel(); }
  void reject() override;
  // Tab leaves every list for the next control (the arrows move within it).
  void showEvent(QShowEvent* event) override;

  // A push button with its dialog id that runs the action and AfterAction.
  QPushButton* MakeButton(const QString& text, int id, std::function<void()> action);
  // The row of the wizard buttons: "Back" (when given), "Continue" (the
  // default button, Enter), "Cancel". Each action runs before AfterAction.
  QHBoxLayout* WizardButtons(std::function<void()> onBack, std::function<void()> onContinue,
                             const QString& continueText = QStringLiteral("Continue"));
  // "If you need help, refer to QM's Help or this link:" with the link
  // button (1439) that opens the support page.
  QWidget* SupportLinkRow(QWidget* parent);
  // A word-wrapped label with a dialog id (0: none).
  QLabel* MakeLabel(const std::string& text, int id = 0);

 private:
  WizardPageModel& m_model;
};

}  // namespace qmui

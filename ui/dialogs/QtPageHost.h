#pragma once
#include <functional>
#include <memory>
#include <typeinfo>

#include "import/wizard/WizardPage.h"

class QDialog;
class QWidget;

namespace qmui {

// Makes the form that shows one kind of page model. The form reads and drives
// the model it is given and closes itself (accept or reject) once the model
// has ended.
using PageFormFactory = std::function<std::unique_ptr<QDialog>(WizardPageModel& model, QWidget* parent)>;

// Registers the form of one page model type (typeid of the most derived
// model class); a later registration of the same type replaces the earlier.
void RegisterPageForm(const std::type_info& modelType, PageFormFactory factory);

// True when a form is registered for the model type.
bool HasPageForm(const std::type_info& modelType);

// Marks a form to be shown without blocking the other windows: the host
// shows it beside its parent and waits, in an event loop of its own, until the
// form is closed; the main window stays usable meanwhile.
void SetShownModeless(QDialog* form);
bool IsShownModeless(const QDialog* form);

// Shows every page model through its registered form, modally over the given
// parent (a form marked by SetShownModeless beside it). The answer is the model's own result when one of its operations
// ended it, else the dialog's (accepted: IDOK, otherwise IDCANCEL). A model
// without a registered form answers IDCANCEL and is not shown.
class QtPageHost : public WizardPageHost {
 public:
  explicit QtPageHost(QWidget* parent);
  int ShowPage(WizardPageModel& page) override;

  QWidget* Parent() const { return m_parent; }
  void SetParent(QWidget* parent) { m_parent = parent; }

 private:
  QWidget* m_parent;
};

}  // namespace qmui

/*
 * Finds the form registered for a page model's dynamic type, shows it and turns its outcome into
 * an answer code. The table of factories is shared by the whole process and guarded by a mutex;
 * FindForm hands out a copy, so a factory runs without the lock held.
 */
#include "ui/dialogs/QtPageHost.h"

#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <map>
#include <mutex>
#include <typeindex>

namespace qmui {
namespace {

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::type_index, PageFormFactory>& Registry() {
  static std::map<std::type_index, PageFormFactory> forms;
  return forms;
}

PageFormFactory FindForm(const std::type_info& modelType) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  auto it = Registry().find(std::type_index(modelType));
  return it == Registry().end() ? PageFormFactory() : it->second;
}

constexpr const char* kModelessProperty = "qmShownModeless";

}  // namespace

// The mark is a dynamic property on the form, so a factory can set it before returning the form;
// ShowPage reads it just after.
void SetShownModeless(QDialog* form) {
  if (form) form->setProperty(kModelessProperty, true);
}

bool IsShownModeless(const QDialog* form) { return form && form->property(kModelessProperty).toBool(); }

void RegisterPageForm(const std::type_info& modelType, PageFormFactory factory) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  if (factory)
    Registry()[std::type_index(modelType)] = std::move(factory);
  else
    Registry().erase(std::type_index(modelType));
}

bool HasPageForm(const std::type_info& modelType) { return static_cast<bool>(FindForm(modelType)); }

QtPageHost::QtPageHost(QWidget* parent) : m_parent(parent) {}

int QtPageHost::ShowPage(WizardPageModel& page) {
  PageFormFactory factory = FindForm(typeid(page));
  if (!factory) return kAnswerCancel;
  std::unique_ptr<QDialog> form = factory(page, m_parent);
  if (!form) return kAnswerCancel;
  int shown = QDialog::Rejected;
  if (IsShownModeless(form.get())) {
    form->setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(form.get(), &QDialog::finished, &loop, &QEventLoop::quit);
    // A form can close while it is being shown. Its finished signal then comes before the loop
    // runs and quit has no effect, so the loop is entered only if the form is still visible.
    form->show();
    // The loop also ends when the application quits.
    if (form->isVisible()) loop.exec(QEventLoop::DialogExec);
    shown = form->result();
  } else {
    shown = form->exec();
  }
  // The model's own result comes first, however the form was closed.
  if (page.HasEnded()) return page.EndResult();
  return shown == QDialog::Accepted ? kAnswerOk : kAnswerCancel;
}

}  // namespace qmui

#include "ui/controls/ComboTypeAhead.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include "ui/controls/TypeAheadSearch.h"

namespace {
// The text typed into one combo box, kept as its child.
class TypedText : public QObject {
 public:
  using QObject::QObject;
  TypeAheadSearch m_Search;
};

// The combo box's typed text, null while it has none.
TypedText* FindTypedText(const QComboBox& combo) {
  for (QObject* child : combo.children())
    if (auto* text = dynamic_cast<TypedText*>(child)) return text;
  return nullptr;
}

TypedText& TypedTextOf(QComboBox& combo) {
  TypedText* text = FindTypedText(combo);
  return text ? *text : *new TypedText(&combo);
}
}  // namespace

void ComboTypeAhead::Install() {
  static ComboTypeAhead* installed = nullptr;
  if (installed || !qApp) return;
  installed = new ComboTypeAhead(qApp);
  qApp->installEventFilter(installed);
}

bool ComboTypeAhead::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (auto* combo = qobject_cast<QComboBox*>(watched))
      if (TypedText* text = FindTypedText(*combo)) text->m_Search.Reset();
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* combo = qobject_cast<QComboBox*>(watched);
  if (!combo || combo->isEditable() || !combo->isEnabled() || (combo->view() && combo->view()->isVisible()))
    return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  const QString typed = key->text();
  if (modifiers != Qt::NoModifier || typed.isEmpty() || !typed.at(0).isPrint()) return false;
  TypeAheadSearch& search = TypedTextOf(*combo).m_Search;
  // A blank opens the list unless it goes on with a text being typed.
  if (typed.at(0).isSpace() && !search.Continues(key->timestamp())) return false;
  const QAbstractItemModel* model = combo->model();
  const int found = search.Find(
      typed, combo->currentIndex(), combo->count(), [combo](int i) { return combo->itemText(i); },
      [combo, model](int i) {
        return model && (model->flags(model->index(i, combo->modelColumn(), combo->rootModelIndex())) &
                         Qt::ItemIsEnabled);
      },
      key->timestamp());
  if (found >= 0 && found != combo->currentIndex()) {
    combo->setCurrentIndex(found);
    emit combo->activated(found);
    emit combo->textActivated(combo->itemText(found));
  }
  return true;
}

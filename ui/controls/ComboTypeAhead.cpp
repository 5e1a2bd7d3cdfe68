#include "ui/controls/ComboTypeAhead.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <vector>

#include "platform/ProgressJob.h"
#include "ui/controls/TypeAheadSearch.h"

namespace {
class TypedText;
// The lists whose typed choice waits to be told.
std::vector<QPointer<TypedText>> g_waiting;

// The text typed into one combo box, kept as its child; for a list that
// tells of a typed choice when the typing ends, that choice's waiting notice.
class TypedText : public QObject {
 public:
  explicit TypedText(QComboBox& combo) : QObject(&combo), m_combo(combo) {}

  // Makes the list tell of typed choices when the typing ends.
  void WaitForTheEnd() {
    if (m_pause) return;
    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    connect(m_pause, &QTimer::timeout, this, [this] { Tell(true); });
    // Any choice told otherwise (the program, an arrow key, the list) is the
    // list's choice now: the typed one no longer waits.
    connect(&m_combo, &QComboBox::currentIndexChanged, this, [this] { Forget(); });
  }
  bool Waits() const { return m_pause != nullptr; }

  // Shows the typed entry without telling; the pause starts again.
  void ShowTyped(int entry) {
    if (m_before == kNone) {
      m_before = m_combo.currentIndex();
      g_waiting.emplace_back(this);
    }
    {
      const QSignalBlocker quiet(&m_combo);
      m_combo.setCurrentIndex(entry);
    }
    m_pause->start(std::max(1, QApplication::keyboardInputInterval()));
  }

  // The typing has ended: the list tells of the entry shown, when it is not
  // the one before the typing; now (before a key or a click acts on the
  // list, so that it acts on the choice told), or from the event loop once
  // the event being handled is done (the keyboard leaving the list: the
  // reload the notice starts then shows its job's window with the keyboard
  // where it went, and keys typed meanwhile go there). Told from outside a
  // job's window only.
  void Tell(bool now) {
    if (!m_pause) return;
    const int before = m_before;
    Forget();
    if (before == kNone || before == m_combo.currentIndex()) return;
    QPointer<QComboBox> combo(&m_combo);
    const int entry = m_combo.currentIndex();
    auto tell = [combo, entry] {
      platform::RunWhenNoJob([combo, entry] {
        // Chosen otherwise meanwhile: that choice has been told.
        if (!combo || combo->currentIndex() != entry) return;
        emit combo->currentIndexChanged(entry);
        emit combo->currentTextChanged(combo->itemText(entry));
        emit combo->activated(entry);
        emit combo->textActivated(combo->itemText(entry));
      });
    };
    if (now)
      tell();
    else
      QMetaObject::invokeMethod(&m_combo, tell, Qt::QueuedConnection);
  }

  void Forget() {
    if (m_pause) m_pause->stop();
    m_before = kNone;
    g_waiting.erase(std::remove_if(g_waiting.begin(), g_waiting.end(),
                                   [this](const QPointer<TypedText>& t) { return !t || t == this; }),
                    g_waiting.end());
  }

  QComboBox& Combo() const { return m_combo; }

  TypeAheadSearch m_Search;

 private:
  static constexpr int kNone = -2;
  QComboBox& m_combo;
  QTimer* m_pause = nullptr;
  // The entry shown before the typing began (kNone while nothing waits).
  int m_before = kNone;
};

// The combo box's typed text, null while it has none.
TypedText* FindTypedText(const QComboBox& combo) {
  for (QObject* child : combo.children())
    if (auto* text = dynamic_cast<TypedText*>(child)) return text;
  return nullptr;
}

TypedText& TypedTextOf(QComboBox& combo) {
  TypedText* text = FindTypedText(combo);
  return text ? *text : *new TypedText(combo);
}
}  // namespace

void ComboTypeAhead::Install() {
  static ComboTypeAhead* installed = nullptr;
  if (installed || !qApp) return;
  installed = new ComboTypeAhead(qApp);
  qApp->installEventFilter(installed);
}

void ComboTypeAhead::TellTypedChoiceWhenTyped(QComboBox& combo) { TypedTextOf(combo).WaitForTheEnd(); }

bool ComboTypeAhead::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::FocusOut && type != QEvent::KeyPress && type != QEvent::MouseButtonPress) return false;
  // A click in the window of a list whose typed choice waits ends the typing
  // before the click acts: what it presses (the list itself, a button that
  // reads the choice) acts on the choice told.
  // The press reaches the window first, which moves the focus before the
  // widget under the pointer gets it.
  if (type == QEvent::MouseButtonPress) {
    if (g_waiting.empty()) return false;
    QWindow* window = qobject_cast<QWindow*>(watched);
    if (auto* widget = qobject_cast<QWidget*>(watched)) window = widget->window()->windowHandle();
    if (!window) return false;
    const std::vector<QPointer<TypedText>> waiting = g_waiting;
    for (const QPointer<TypedText>& text : waiting)
      if (text && text->Combo().window()->windowHandle() == window) text->Tell(true);
    return false;
  }
  auto* combo = qobject_cast<QComboBox*>(watched);
  if (!combo) return false;
  TypedText* kept = FindTypedText(*combo);
  if (type == QEvent::FocusOut) {
    if (kept) {
      kept->m_Search.Reset();
      kept->Tell(false);
    }
    return false;
  }
  const bool typedKey = [&] {
    if (combo->isEditable() || !combo->isEnabled() || (combo->view() && combo->view()->isVisible())) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const QString typed = key->text();
    if (modifiers != Qt::NoModifier || typed.isEmpty() || !typed.at(0).isPrint()) return false;
    // A blank opens the list unless it goes on with a text being typed.
    return !(typed.at(0).isSpace() && !(kept && kept->m_Search.Continues(key->timestamp())));
  }();
  if (!typedKey) {
    // Another key ends the typing: the typed choice is told before the key
    // acts, so that the key acts on the form as that choice leaves it (a
    // Tab goes on to the field the choice enables, Return confirms the
    // choice the reload has shown).
    if (kept) kept->Tell(true);
    return false;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  TypedText& text = TypedTextOf(*combo);
  const QAbstractItemModel* model = combo->model();
  const int found = text.m_Search.Find(
      key->text(), combo->currentIndex(), combo->count(), [combo](int i) { return combo->itemText(i); },
      [combo, model](int i) {
        return model && (model->flags(model->index(i, combo->modelColumn(), combo->rootModelIndex())) &
                         Qt::ItemIsEnabled);
      },
      key->timestamp());
  if (text.Waits()) {
    if (found >= 0) text.ShowTyped(found);
    return true;
  }
  if (found >= 0 && found != combo->currentIndex()) {
    combo->setCurrentIndex(found);
    emit combo->activated(found);
    emit combo->textActivated(combo->itemText(found));
  }
  return true;
}

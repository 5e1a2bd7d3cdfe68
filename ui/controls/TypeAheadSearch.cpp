#include "ui/controls/TypeAheadSearch.h"

#include <QApplication>
#include <algorithm>

int TypeAheadSearch::Find(const QString& typed, int current, int count, const std::function<QString(int)>& textOf,
                          const std::function<bool(int)>& choosable) {
  if (typed.isEmpty() || count <= 0) return -1;
  const bool fresh = !m_last.isValid() || m_last.elapsed() > QApplication::keyboardInputInterval();
  if (fresh) m_text.clear();
  m_last.restart();
  m_text += typed;
  auto find = [&](const QString& wanted, int start) {
    for (int step = 0; step < count; ++step) {
      const int entry = (start + step) % count;
      if (choosable(entry) && textOf(entry).startsWith(wanted, Qt::CaseInsensitive)) return entry;
    }
    return -1;
  };
  const int next = current < 0 ? 0 : current + 1;
  const bool sameKey = m_text.size() > 1 && m_text.count(m_text.back()) == m_text.size();
  int found = sameKey ? find(QString(m_text.front()), next) : find(m_text, fresh ? next : std::max(current, 0));
  if (found < 0 && m_text.size() > typed.size()) {
    // Nothing begins with the whole text: the new characters start a new one.
    m_text = typed;
    found = find(m_text, next);
  }
  return found;
}

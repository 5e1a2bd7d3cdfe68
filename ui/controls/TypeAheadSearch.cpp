#include "ui/controls/TypeAheadSearch.h"

#include <QApplication>

int TypeAheadSearch::Find(const QString& typed, int current, int count, const std::function<QString(int)>& textOf,
                          const std::function<bool(int)>& choosable) {
  if (typed.isEmpty() || count <= 0) return -1;
  const bool fresh = !m_last.isValid() || m_last.elapsed() > QApplication::keyboardInputInterval();
  if (fresh) m_text.clear();
  m_last.restart();
  m_text += typed;
  const bool sameKey = m_text.size() > 1 && m_text.count(m_text.back()) == m_text.size();
  const QString wanted = sameKey ? QString(m_text.front()) : m_text;
  int start = current < 0 ? 0 : current;
  if ((fresh || sameKey) && current >= 0) start = current + 1;
  for (int step = 0; step < count; ++step) {
    const int entry = (start + step) % count;
    if (choosable(entry) && textOf(entry).startsWith(wanted, Qt::CaseInsensitive)) return entry;
  }
  return -1;
}

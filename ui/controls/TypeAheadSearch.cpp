/*
 * Gathers typed characters into one text and looks it up in a list the caller describes through
 * callbacks. Find asks Continues about the previous key before it stores the new key's time, since
 * that time would otherwise be compared with itself.
 */
#include "ui/controls/TypeAheadSearch.h"

#include <QApplication>
#include <algorithm>

namespace {
// The clock of keys without a time stamp: milliseconds since it was first read
// (never 0, which stands for none).
std::uint64_t HandledNow() {
  static QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return static_cast<std::uint64_t>(clock.elapsed()) + 1;
}
}  // namespace

std::uint64_t TypeAheadSearch::TimeOf(std::uint64_t stamp) const { return stamp != 0 ? stamp : HandledNow(); }

bool TypeAheadSearch::Continues(std::uint64_t stamp) const {
  // Event stamps and the local clock do not share a starting point, so a stamped key never
  // continues an unstamped one.
  if (m_text.isEmpty() || m_lastStamp == 0 || m_stamped != (stamp != 0)) return false;
  const std::uint64_t now = TimeOf(stamp);
  return now >= m_lastStamp && now - m_lastStamp <= static_cast<std::uint64_t>(QApplication::keyboardInputInterval());
}

int TypeAheadSearch::Find(const QString& typed, int current, int count, const std::function<QString(int)>& textOf,
                          const std::function<bool(int)>& choosable, std::uint64_t stamp) {
  if (typed.isEmpty() || count <= 0) return -1;
  const bool fresh = !Continues(stamp);
  if (fresh) m_text.clear();
  m_lastStamp = TimeOf(stamp);
  m_stamped = stamp != 0;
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
  // With entry 3 current, a new "b" searches from 4, a "be" grown from it searches from the
  // current entry, and "bb" looks for "b" after the current one.
  int found = sameKey ? find(QString(m_text.front()), next) : find(m_text, fresh ? next : std::max(current, 0));
  // With equal sizes the text was already searched as a new one.
  if (found < 0 && m_text.size() > typed.size()) {
    // Nothing begins with the whole text: the new characters start a new one.
    m_text = typed;
    found = find(m_text, next);
  }
  return found;
}

#pragma once
#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <functional>

// What typed text picks in a list, as a list box or a combo box finds it:
// characters typed in quick succession (within the desktop's keyboard input
// interval) add up to one text, and the first entry whose text begins with it,
// ignoring case, is found. A new text starts looking after the current entry;
// a longer one from the current entry on, so that it stays while it still
// matches; the same character typed again steps to the next entry that begins
// with it; a text that no entry begins with gives way to the characters just
// typed, as a new text. The search wraps past the end.
//
// The pause between two keys is measured between the times the keys were
// pressed (the key events' time stamps), not between the times they are
// handled: keys typed while the program was busy still make one text. A key
// without a time stamp (0) is timed when it is handled.
class TypeAheadSearch {
 public:
  // The entry for the typed characters: count entries, current the entry
  // chosen now (-1 for none), textOf the text of entry i, choosable whether
  // entry i may be chosen. -1 when no entry begins with the text. stamp is
  // the key's time stamp in milliseconds (0: none).
  int Find(const QString& typed, int current, int count, const std::function<QString(int)>& textOf,
           const std::function<bool(int)>& choosable, std::uint64_t stamp = 0);
  // Whether a key pressed at stamp goes on with the text typed so far (there
  // is one, and the pause since its last key is within the interval).
  bool Continues(std::uint64_t stamp = 0) const;
  // The text typed so far (empty after a reset).
  const QString& Text() const { return m_text; }
  // The next character starts a new text.
  void Reset() {
    m_text.clear();
    m_lastStamp = 0;
    m_stamped = false;
  }

 private:
  // The key's time: its stamp, or the time it is handled when it has none.
  std::uint64_t TimeOf(std::uint64_t stamp) const;

  QString m_text;
  std::uint64_t m_lastStamp = 0;
  bool m_stamped = false;
};

#pragma once
#include <QElapsedTimer>
#include <QString>
#include <functional>

// What typed text picks in a list, as a list box or a combo box finds it:
// characters typed in quick succession (within the desktop's keyboard input
// interval) add up to one text, and the first entry whose text begins with it,
// ignoring case, is found. A new text starts looking after the current entry;
// a longer one from the current entry on, so that it stays while it still
// matches; the same character typed again steps to the next entry that begins
// with it; a text that no entry begins with gives way to the characters just
// typed, as a new text. The search wraps past the end.
class TypeAheadSearch {
 public:
  // The entry for the typed characters: count entries, current the entry
  // chosen now (-1 for none), textOf the text of entry i, choosable whether
  // entry i may be chosen. -1 when no entry begins with the text.
  int Find(const QString& typed, int current, int count, const std::function<QString(int)>& textOf,
           const std::function<bool(int)>& choosable);
  // The next character starts a new text.
  void Reset() {
    m_text.clear();
    m_last.invalidate();
  }

 private:
  QString m_text;
  QElapsedTimer m_last;
};

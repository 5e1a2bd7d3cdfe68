#pragma once
#include <map>
#include <set>
#include <string>

#include "core/HDateTime.h"

// Which rows of an import a refused re-apply leaves out, so that a refusal
// costs only what it refuses.
//
// An import that writes past the store queues each symbol of its rows from
// the row's date; the commit applies the symbol's corporate actions again
// from there. When that re-apply is refused, the rows that met it are left
// out and the rest is stored again: a row of a refused symbol dated on or
// before the day of the latest action of that symbol or of a symbol linked
// to it by a merger or spin-off (the re-apply takes them up together) meets
// it; a row dated after every action of its symbol changes nothing
// the re-apply does (no action is undone from its date) and stays. Should
// the same symbol be refused again without those rows, every row of it is
// left out then.
class RefusedReapplyRows {
 public:
  // Takes the symbols of a refused commit (StoredChange::symbols) with the
  // engine's notice of it (what refused it, and why). False when they name
  // nothing that leaves out more rows than before: trying again would meet
  // the same refusal.
  bool Take(const std::set<std::string>& symbols, const std::string& notice);
  // Whether a row of the symbol traded at the date is left out.
  bool LeavesOut(const std::string& symbol, const HDateTime& traded) const;
  // The notice of the refusal that named the symbol ("" when none did).
  std::string NoticeOf(const std::string& symbol) const;
  // Whether any symbol was taken.
  bool Empty() const { return m_lastAction.empty() && m_whole.empty(); }

 private:
  // The refused symbols whose rows dated after their latest action stay,
  // each with the day of that action (0: the symbol has no action stored).
  std::map<std::string, PackedTime> m_lastAction;
  // The symbols every row of which is left out.
  std::set<std::string> m_whole;
  // The notice of the last refusal that named each symbol.
  std::map<std::string, std::string> m_notices;
};

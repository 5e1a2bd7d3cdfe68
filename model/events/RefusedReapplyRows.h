#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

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
  // Whether a refusal named the symbol (its rows before its latest action,
  // or all of them, are the candidates to leave out).
  bool Names(const std::string& symbol) const { return m_lastAction.count(symbol) || m_whole.count(symbol); }
  // The notice of the refusal that named the symbol ("" when none did).
  std::string NoticeOf(const std::string& symbol) const;
  // Whether any symbol was taken.
  bool Empty() const { return m_lastAction.empty() && m_whole.empty(); }

  // Of the candidates (rows LeavesOut names, by the caller's index), those
  // the re-apply refuses: a good row among them (a buy before the action
  // that the re-apply takes as it would alone) is not left out with the row
  // that met the refusal. `takes` tries the kept rows of the refused symbols
  // with the given candidates added, without storing anything, and answers
  // whether their re-apply would be taken (TryReapply). The candidates are
  // added by halves: a half the re-apply takes is kept whole, a refused one
  // is halved again, down to single rows, each of which is left out when
  // refused; the whole list is known to be refused.
  static std::vector<std::size_t> Refused(const std::vector<std::size_t>& candidates,
                                          const std::function<bool(const std::vector<std::size_t>& added)>& takes);
  // Runs the write in a transaction of its own (a savepoint inside an open
  // one), applies again the corporate actions it queued, and rolls it all
  // back, the events and groupings read again: whether that re-apply was
  // taken. False when the write fails.
  static bool TryReapply(const std::function<bool()>& write);

 private:
  // The refused symbols whose rows dated after their latest action stay,
  // each with the day of that action (0: the symbol has no action stored).
  std::map<std::string, PackedTime> m_lastAction;
  // The symbols every row of which is left out.
  std::set<std::string> m_whole;
  // The notice of the last refusal that named each symbol.
  std::map<std::string, std::string> m_notices;
};

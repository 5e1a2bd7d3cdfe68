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
// the same symbol be refused again without those rows, its rows are searched
// again when a probe left them out (Find), else every row of it is left out
// then.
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
  //
  // `steps`, when given, is told how many candidates are decided after each
  // try, and asked before each try whether the search is to stop: then the
  // search ends at once, `canceled` is set and nothing is returned.
  struct Steps {
    std::function<void(std::size_t decided, std::size_t of)> decided;
    std::function<bool()> canceled;
  };
  using Takes = std::function<bool(const std::vector<std::size_t>& added)>;
  static std::vector<std::size_t> Refused(const std::vector<std::size_t>& candidates, const Takes& takes);
  static std::vector<std::size_t> Refused(const std::vector<std::size_t>& candidates, const Takes& takes,
                                          const Steps& steps, bool& canceled);

  // What one probe of the candidates met (ProbeReapply): whether its
  // re-apply ran to its end, whether it met lots it would refuse, whether
  // each such lot was closed by candidates, and those candidates (indexes
  // into the list tried).
  struct Probe {
    bool ran = false;
    bool refused = false;
    bool explained = false;
    std::vector<std::size_t> culprits;
  };
  using Probes = std::function<Probe(const std::vector<std::size_t>& tried)>;
  // The same rows as Refused, found by one probe (ProbeReapply): it
  // re-applies the kept rows with every candidate and names the candidates
  // that closed the lots it would refuse; those are left out. The commit
  // that follows is the check: should it be refused again, the symbols'
  // rows are searched again (Take), without those left out, until a probe
  // meets no refusal or the search by halves settles them. A probe that
  // meets a refusal no candidate explains, or fails, hands the search to
  // Refused (the search by halves). A probe costs about one try of Refused,
  // and finds every row that met the same lots at once.
  std::vector<std::size_t> Find(const std::set<std::string>& symbols, const std::vector<std::size_t>& candidates,
                                const Probes& probe, const Takes& takes, const Steps& steps, bool& canceled);
  // Whether Find searches by halves only, as imports did before probes
  // (the slow reference the tests compare with); false unless set.
  static void SearchByHalvesOnly(bool halves);

  // A row a search of an earlier try left out, by the caller's key (an
  // import that reads its rows again for each try).
  void NoteLeftOut(const std::string& key) { m_leftOutKeys.insert(key); }
  bool LeftOutBefore(const std::string& key) const { return m_leftOutKeys.count(key) > 0; }
  // Runs the write in a transaction of its own (a savepoint inside an open
  // one), applies again the corporate actions it queued, and rolls it all
  // back, the events and groupings read again: whether that re-apply was
  // taken. False when the write fails.
  static bool TryReapply(const std::function<bool()>& write);
  // The same with a probe of the change (ReapplyCulprits) installed: `write`
  // stores the rows and gives the ids they were stored under, in its order;
  // the probe's finding, with the culprits as indexes into those ids less
  // `firstTried` (the rows stored before the tried ones are never blamed).
  static Probe ProbeReapply(const std::function<bool(std::vector<std::string>& ids)>& write,
                            std::size_t firstTried = 0);
  // The highest trade id stored (0 when none), read before a write; then
  // the ids of the trades stored after it, in the order they were stored.
  // False when the read fails.
  static bool LastId(std::string& lastId);
  static bool StoredSince(const std::string& lastId, std::vector<std::string>& ids);

 private:
  // The refused symbols whose rows dated after their latest action stay,
  // each with the day of that action (0: the symbol has no action stored).
  std::map<std::string, PackedTime> m_lastAction;
  // The symbols every row of which is left out.
  std::set<std::string> m_whole;
  // The symbols whose rows a probe left out, not yet settled: refused again,
  // they are searched again rather than left out whole.
  std::set<std::string> m_unsettled;
  std::set<std::string> m_leftOutKeys;
  // The notice of the last refusal that named each symbol.
  std::map<std::string, std::string> m_notices;
};

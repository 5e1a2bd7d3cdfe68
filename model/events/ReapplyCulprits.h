#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>

// What a re-apply of corporate actions, run over a change only to learn what
// it refuses, tells of the change's trades that it cannot apply.
//
// While a probe is installed, the engine does not stop at a lot that another
// event uses and that the change would alter: it notes the lot's trade and
// goes on as if the lot were kept, so one re-apply meets every such lot.
// It also tells, for each action it applies, which trades closed which lots
// up to the action's day (the grouping it makes the action's lots from),
// and, for each held trade an action made before, the lot it was made from.
// A trade of the change is then to blame for a refused lot when it closed
// that lot's origin, or the origin of the lot that origin was made from,
// and so on back to the trade first bought.
//
// The re-apply run with a probe must be rolled back whatever it says: what
// it keeps of a refused lot is not what the action would make.
class ReapplyCulprits {
 public:
  ReapplyCulprits() = default;
  ~ReapplyCulprits();
  ReapplyCulprits(const ReapplyCulprits&) = delete;
  ReapplyCulprits& operator=(const ReapplyCulprits&) = delete;

  // The probe installed for the process's re-applies (one at a time); null
  // when none is.
  static ReapplyCulprits* Current();
  // Installs the probe until the scope ends.
  class Installed {
   public:
    explicit Installed(ReapplyCulprits& probe);
    ~Installed();
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
  };

  // The engine's notes.
  // The held trade `id` was made from the lot `origin`.
  void NoteMadeFrom(const std::string& id, const std::string& origin);
  // The trade `close` closed the lot `open` on or before an action's day.
  void NoteClose(const std::string& open, const std::string& close);
  // The held trade `id`, which another event uses, would change or go.
  void NoteRefusedTrade(const std::string& id);
  // A refusal that names no lot (a locked pair of the action itself).
  void NoteUnnamedRefusal() { m_unnamed = true; }

  // The ids of the trades of the change, as the probe's write stored them:
  // only those are blamed.
  void SetChange(std::set<std::string> ids) { m_change = std::move(ids); }

  // Whether any lot was refused, named or not.
  bool Refused() const { return m_unnamed || !m_refused.empty(); }
  // Whether every refusal named a lot that trades of the change closed.
  bool Explained() const;
  // The trades of the change to blame for the refused lots.
  std::set<std::string> Culprits() const;

 private:
  std::set<std::string> m_change;
  std::map<std::string, std::string> m_madeFrom;
  std::map<std::string, std::set<std::string>> m_closes;
  std::set<std::string> m_refused;
  bool m_unnamed = false;
  // The culprits of one refused trade.
  std::set<std::string> CulpritsOf(const std::string& id) const;
};

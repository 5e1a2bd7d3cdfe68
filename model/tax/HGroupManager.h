#pragma once
#include <set>
#include <string>

class HTaxGroup;

// The one program-wide keeper of the current client's gain/loss pairs. It
// holds three groupings: the fixed grouping (stored pairs that matching must
// respect), the current grouping (what screens, reports and exports read) and
// the kept grouping (locked automatic pairs, which belong to the group
// locker). It also carries the matching settings of the current client's
// preferences.
//
// The screen layer creates the one instance (CreateGroupManager) before the
// first client is selected and destroys it at exit; everything else reaches it
// through GetGroupManager and skips it while it does not exist. It is used on
// the user-interface thread only.
class HGroupManager {
 public:
  // No groupings, wash sales on, matching method "fifo".
  HGroupManager();
  virtual ~HGroupManager();
  HGroupManager(const HGroupManager&) = delete;
  HGroupManager& operator=(const HGroupManager&) = delete;

  // The matching-method text (the "group_method" preference). Matching is
  // first-in-first-out whatever the text; storing it has no other effect.
  void SetGroupMethod(const std::string& method) { m_strGroupMethod = method; }
  const std::string& GetGroupMethod() const { return m_strGroupMethod; }

  // The wash-sale switch (the "wash_sale" preference); setting it does not
  // regroup by itself.
  void SetWashSale(bool on) { m_bWashSale = on; }
  bool GetWashSale() const { return m_bWashSale; }

  // The current grouping; null until a grouping exists.
  HTaxGroup* GetGroups() const { return m_pGroups; }
  // The fixed grouping; null until the stored groups are loaded.
  HTaxGroup* GetFixedGroups() const { return m_pFixedGroups; }
  // The kept grouping (not owned); null while there is none.
  HTaxGroup* GetKeptGroups() const { return m_pKeptGroups; }

  // Replaces the fixed and the current grouping by the given ones (the
  // manager takes both; either may be null) and deletes those it held. The
  // groupings are used as they are: nothing is reindexed or regrouped.
  void SetGroupings(HTaxGroup* fixed, HTaxGroup* current);

  // Takes the symbol's fixed pair numbered by the id text out of the fixed
  // grouping (deleting it) and announces the symbol changed
  // (NotifyRecordChanged); nothing when there is no such pair.
  void RemoveFixedGroup(const std::string& symbol, const std::string& idText);

  // Marks the symbol's pairs out of date: it joins the dirty symbols, which
  // stay marked until they are regrouped. An empty symbol is marked like any
  // other text. While a corporate-action engine is installed, every symbol
  // linked to it through corporate events (CorpEventTable::GetLinkedSymbols),
  // and every symbol linked to those in turn, is marked with it.
  void MarkSymbolDirty(const std::string& symbol);
  // The symbols marked out of date, in ascending text order (the order in
  // which they are regrouped).
  const std::set<std::string>& GetDirtySymbols() const { return m_dirtySymbols; }

 private:
  // Marks the symbol and, first, every symbol linked to it not yet visited.
  void MarkLinkedDirty(const std::string& symbol, std::set<std::string>& visited);

  HTaxGroup* m_pFixedGroups = nullptr;  // owned
  HTaxGroup* m_pGroups = nullptr;       // owned
  HTaxGroup* m_pKeptGroups = nullptr;   // belongs to the group locker
  std::set<std::string> m_dirtySymbols;
  bool m_bWashSale = true;
  std::string m_strGroupMethod = "fifo";
};

// The program-wide group manager; null while none exists.
HGroupManager* GetGroupManager();
// Creates the program-wide group manager when none exists; returns it.
HGroupManager* CreateGroupManager();
// Deletes the program-wide group manager (at exit); a later
// CreateGroupManager makes a new one.
void DestroyGroupManager();

#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// What the wash-sale rule reads of the lots corporate actions made: a made
// lot stands for the purchase it came from. It is that purchase (a lot of the
// same purchase is never a replacement of its own shares, however the
// actions cut it up), bought on that purchase's date (the made lot keeps it),
// under the symbol the purchase was bought under as well as its own when an
// action moved it (a merger or symbol change), and it counts the shares of
// that date: each share bought became `scale` shares of the made lot.
//
// Read from the link rows of the applied actions (ca_trans_table), following
// a lot made of a made lot back to the user's purchase. Made once per wash
// pass on the thread that runs it; the wash workers only read it.
class HWashOrigins {
 public:
  struct Origin {
    std::int64_t purchase = -1;        // the trade id of the user's purchase
    double scale = 1.0;                // the made lot's shares per share bought
    std::vector<std::string> heldAs;   // the symbols it was held under before, beside its own
    bool distribution = false;         // a return of capital's gain beyond the basis: no shares bought
    // Where it stands among its purchase's lots: the day and event of the
    // action that opened it, and whether it is the second lot that action
    // opened of the same lot (a fraction sold, a gain), after the first.
    std::int64_t madeOn = 0;
    std::int64_t madeBy = 0;
    bool second = false;
  };

  // Reads the link rows anew; false (and empty) when the read failed.
  bool Load();
  // The same for the made lots of these symbols and of every symbol tied to
  // them (and the lots on their way back to a purchase), reading only their
  // link rows: for each of them, Find and Ties give what Load gives.
  bool LoadFor(const std::vector<std::string>& symbols);
  void Clear();
  // The made lot whose opening trade has this id; null for any other trade.
  const Origin* Find(const std::string& tradeId) const;
  bool Empty() const { return m_Origins.empty(); }

  // The symbols a made lot ties together (held under one of them, made under
  // another): they are washed as one. Each symbol of such a group names the
  // group's first symbol; a symbol tied to none is not listed.
  const std::unordered_map<std::string, std::string>& Ties() const { return m_Ties; }
  // The symbols tied to the given one (itself included), or just the symbol.
  std::vector<std::string> TiedWith(const std::string& symbol) const;

  // One link row as read: the made opening trade, its symbol, the trade the
  // lot came from and that trade's symbol, and what the action did to each
  // share (its shares per share of the lot it came from) and whether the
  // lot is a new holding beside the source (a spin-off's target).
  struct Link {
    std::int64_t made = -1;
    std::string symbol;
    std::int64_t from = -1;
    std::string fromSymbol;
    double scale = 1.0;
    bool beside = false;
    bool distribution = false;  // the pair of a return of capital's gain beyond the basis
    std::int64_t madeOn = 0;    // the action's day
    std::int64_t madeBy = 0;    // the action's event id
    bool second = false;        // a lot the action opened and closed itself
  };
  // Builds the origins from the rows (Load's work, apart from the reading).
  void Build(const std::vector<Link>& links);

 private:
  std::unordered_map<std::int64_t, Origin> m_Origins;
  std::unordered_map<std::string, std::string> m_Ties;
};

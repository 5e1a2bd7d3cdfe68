#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/tax/MatchTrade.h"

// The rows of a whole client's trades (HGroupDAO::GetClientTrades), read as
// they come into what the matching reads (MatchTrade) and taken symbol by
// symbol: each row is filed under its symbol's position in a list of
// symbols, and a position's rows come in the order of trade time and id, the
// order the server gives the rows of the statements over listed symbols.
// The rows may come in several parts at once, one thread a part.
class ClientTradeRows {
 public:
  // The columns of a row that the matching reads, before the symbol and the
  // trade time that GetClientTrades adds.
  static constexpr std::size_t kColumns = MatchTrade::kColumns;

  explicit ClientTradeRows(std::size_t parts = 1) : m_parts(parts < 1 ? 1 : parts) {}

  // Keeps a row of the part, as the server sent it with its schema columns
  // (Database::SelectCellsInParts); false when its symbol is not exactly one
  // of the listed ones (the rows then cannot be taken this way). Different
  // parts may be added to at the same time.
  bool Add(std::size_t part, const char* const* cells, const std::vector<const DBSchemaNode*>& columns,
           const std::unordered_map<std::string, std::uint32_t>& positions);
  // Makes room for that many rows more in the part.
  void Reserve(std::size_t part, std::size_t rows);
  // The number of rows kept.
  std::size_t Count() const;
  // Files the rows kept by position; `listed` is the length of the list.
  void Sort(std::size_t listed);
  // The trades of one position in order (none for a symbol without
  // trades), after Sort; they stay where they are while the rows are kept.
  // Different positions may be taken at the same time, each once.
  void TradesOf(std::size_t position, std::vector<const MatchTrade*>& list);
  // Lets go of every row kept, with its memory.
  void Clear();

 private:
  struct Ref {
    std::uint32_t symbol;
    std::uint32_t part;
    std::int64_t time;
    std::int64_t id;
    std::size_t index;  // in its part's trades
  };
  struct Part {
    std::vector<MatchTrade> trades;
    std::vector<Ref> refs;
  };

  std::vector<Part> m_parts;
  std::vector<Ref> m_refs;            // every part's, after Sort
  std::vector<std::size_t> m_starts;  // per position, its first ref; one more at the end
};

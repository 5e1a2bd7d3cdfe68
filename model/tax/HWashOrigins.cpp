#include "model/tax/HWashOrigins.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"

namespace {

// A trade id as read: a whole number, else -1.
std::int64_t IdOf(const std::string& text) {
  const std::string id = Trim(text);
  if (id.empty() || !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
  return StrToInt64(id);
}

}  // namespace

namespace {

// The columns every read of the link rows gives (see LinkFrom), after the
// tables the read joins.
const char* const kLinkColumns =
    " c.open_trans_id, c.close_trans_id, c.orig_trans_id, e.event_type, e.event_multiple, e.event_divisor, "
    "o.sym_name, g.sym_name, exists (select 1 from grp_table p where p.trans_id_open = c.open_trans_id and "
    "p.trans_id_close = c.close_trans_id), to_days(e.event_date), e.event_id";

// One link row read as a link; false for a row that names no made lot the
// wash pass reads (a liquidation's cash, a lot made of itself).
bool LinkFrom(const HRow& row, HWashOrigins::Link& link) {
  if (row.size() < 11) return false;
  link.made = IdOf(row[0]);
  link.from = IdOf(row[2]);
  if (link.made < 0 || link.from < 0 || link.made == link.from) return false;
  const int type = StrToInt(row[3]);
  if (type == CorpEventTypeLiquidation) return false;
  const double multiple = StrToDouble(row[4]);
  const double divisor = StrToDouble(row[5]);
  const double ratio = divisor > 0.0 && multiple > 0.0 ? multiple / divisor : 1.0;
  switch (type) {
    case CorpEventTypeSplit:
    case CorpEventTypeRevSplit:
    case CorpEventTypeMerge:
      link.scale = ratio;
      break;
    case CorpEventTypeSpinOff:
      // The target's lot is its own closing id; the source's lot keeps its
      // shares.
      if (IdOf(row[1]) == link.made) {
        link.scale = ratio;
        link.beside = true;
      }
      break;
    default:
      break;
  }
  link.symbol = row[6];
  link.fromSymbol = row[7];
  link.second = StrToInt(row[8]) == 1;
  link.distribution = link.second && type == CorpEventTypeReturnCapital;
  link.madeOn = StrToInt64(row[9]);
  link.madeBy = StrToInt64(row[10]);
  return true;
}

}  // namespace

bool HWashOrigins::Load() {
  Clear();
  Database* db = Database::Instance();
  if (!db) return false;
  // The made lots (opening trades; a liquidation's cash is none) with the
  // trade each came from and the action's two numbers.
  DBQueryResult rows;
  // A lot the action opened and closed itself (a fraction it sold, a return
  // of capital's gain beyond the basis) is a pair of its own made opening and
  // closing trades; the reopened lot's link names the closing trade of the
  // lot it closed.
  if (!db->Select(std::string("select") + kLinkColumns +
                      " from ca_trans_table c, corp_event_table e, trans_table o, trans_table g where e.event_id = "
                      "c.event_id and o.trans_id = c.open_trans_id and g.trans_id = c.orig_trans_id and o.trans_pos "
                      "= " + std::to_string(TransPosOpen),
                  rows, false, false, false))
    return false;
  std::vector<Link> links;
  links.reserve(rows.size());
  for (const HRow& row : rows) {
    Link link;
    if (LinkFrom(row, link)) links.push_back(std::move(link));
  }
  Build(links);
  return true;
}

bool HWashOrigins::LoadFor(const std::vector<std::string>& symbols) {
  Clear();
  Database* db = Database::Instance();
  if (!db) return false;
  // The symbols as the program names them; each read once.
  std::set<std::string> read;
  std::vector<std::string> next;
  for (const std::string& symbol : symbols)
    if (read.insert(symbol).second) next.push_back(symbol);
  std::set<std::pair<std::string, std::string>> seen;  // event, closing trade: the link row's key
  std::vector<Link> links;
  constexpr std::size_t kPerStatement = 500;
  const std::string open = std::to_string(TransPosOpen);
  while (!next.empty()) {
    std::vector<std::string> found;
    for (std::size_t at = 0; at < next.size(); at += kPerStatement) {
      const std::vector<std::string> part(next.begin() + static_cast<std::ptrdiff_t>(at),
                                          next.begin() + static_cast<std::ptrdiff_t>(std::min(next.size(), at + kPerStatement)));
      const std::string list = SqlTextList(part);
      // The link rows of the made lots of these symbols (by their trades'
      // symbol) and of the lots they came from, each read through its own
      // index in the order written (a join the server turned round would
      // look every link row's trade up by its symbol).
      for (const std::string& from :
           {" from trans_table o force index (trans_index2) join ca_trans_table c force index (ca_trans_index3) on "
            "c.open_trans_id = o.trans_id join corp_event_table e force index (PRIMARY) on e.event_id = c.event_id "
            "join trans_table g force index (PRIMARY) on g.trans_id = c.orig_trans_id where o.sym_name IN (",
            " from trans_table g force index (trans_index2) join ca_trans_table c force index (ca_trans_index4) on "
            "c.orig_trans_id = g.trans_id join corp_event_table e force index (PRIMARY) on e.event_id = c.event_id "
            "join trans_table o force index (PRIMARY) on o.trans_id = c.open_trans_id where g.sym_name IN ("}) {
        DBQueryResult rows;
        if (!db->Select(std::string("select straight_join") + kLinkColumns + from + list + ") and o.trans_pos = " +
                            open,
                        rows, false, false, false)) {
          Clear();
          return false;
        }
        for (const HRow& row : rows) {
          if (row.size() < 11 || !seen.emplace(Trim(row[10]), Trim(row[1])).second) continue;
          for (int column : {6, 7})
            if (read.insert(row[column]).second) found.push_back(row[column]);
          Link link;
          if (LinkFrom(row, link)) links.push_back(std::move(link));
        }
      }
    }
    next.swap(found);
  }
  Build(links);
  return true;
}

void HWashOrigins::Clear() {
  m_Origins.clear();
  m_Ties.clear();
}

void HWashOrigins::Build(const std::vector<Link>& links) {
  Clear();
  std::unordered_map<std::int64_t, const Link*> byMade;
  byMade.reserve(links.size());
  for (const Link& link : links) byMade.emplace(link.made, &link);
  // Each made lot followed back to the purchase, the lots on the way
  // resolved once.
  std::function<const Origin*(const Link&, int)> resolve = [&](const Link& link, int depth) -> const Origin* {
    auto known = m_Origins.find(link.made);
    if (known != m_Origins.end()) return &known->second;
    Origin origin;
    origin.purchase = link.from;
    origin.scale = link.scale;
    origin.distribution = link.distribution;
    origin.madeOn = link.madeOn;
    origin.madeBy = link.madeBy;
    origin.second = link.second;
    auto before = byMade.find(link.from);
    // (A chain longer than any real one is a loop of bad rows: cut there.)
    if (before != byMade.end() && depth < 1000) {
      if (const Origin* from = resolve(*before->second, depth + 1)) {
        origin.purchase = from->purchase;
        origin.scale = link.scale * from->scale;
        if (!link.beside) origin.heldAs = from->heldAs;
      }
    }
    if (!link.beside && link.fromSymbol != link.symbol &&
        std::find(origin.heldAs.begin(), origin.heldAs.end(), link.fromSymbol) == origin.heldAs.end())
      origin.heldAs.push_back(link.fromSymbol);
    origin.heldAs.erase(std::remove(origin.heldAs.begin(), origin.heldAs.end(), link.symbol), origin.heldAs.end());
    return &m_Origins.emplace(link.made, std::move(origin)).first->second;
  };
  for (const Link& link : links) resolve(link, 0);

  // The symbols tied by a made lot, grouped (each names its group's first).
  std::map<std::string, std::string> parent;
  std::function<std::string(const std::string&)> root = [&](const std::string& symbol) {
    auto it = parent.find(symbol);
    if (it == parent.end() || it->second == symbol) return symbol;
    const std::string top = root(it->second);
    parent[symbol] = top;
    return top;
  };
  for (const Link& link : links) {
    const Origin& origin = m_Origins.at(link.made);
    for (const std::string& other : origin.heldAs) {
      parent.emplace(link.symbol, link.symbol);
      parent.emplace(other, other);
      const std::string a = root(link.symbol), b = root(other);
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
  }
  for (const auto& [symbol, up] : parent) m_Ties[symbol] = root(symbol);
}

const HWashOrigins::Origin* HWashOrigins::Find(const std::string& tradeId) const {
  if (m_Origins.empty()) return nullptr;
  const std::int64_t id = IdOf(tradeId);
  if (id < 0) return nullptr;
  auto it = m_Origins.find(id);
  return it == m_Origins.end() ? nullptr : &it->second;
}

std::vector<std::string> HWashOrigins::TiedWith(const std::string& symbol) const {
  auto it = m_Ties.find(symbol);
  if (it == m_Ties.end()) return {symbol};
  std::vector<std::string> tied;
  for (const auto& [other, group] : m_Ties)
    if (group == it->second) tied.push_back(other);
  return tied;
}

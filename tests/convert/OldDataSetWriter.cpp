/*
 * Builds old-format data files in memory for tests: a database archive, a page archive with trade
 * groupings, a broker list, a client list and an enciphered text. A DataSet feeds the first two:
 * DatabaseBytes turns accounts, symbols and trades into fixed-size records, and GroupingBytes
 * turns pairs into linked objects. WriteBytes and WriteText put results on disk, while
 * LargeDataSet and SmallSet supply ready sets whose pairs refer to their own trades by id.
 */
#include "tests/convert/OldDataSetWriter.h"

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "core/HTag.h"
#include "tests/convert/OldPageDataWriter.h"

namespace olddata {

namespace {

// A record of the schema: key in the first 8 bytes, the named columns at
// their offsets (valid set to 1 where the schema has it).
class RecordBuilder {
 public:
  // All bytes start at zero, so a column that is not set stays zero-filled. The schema is held by
  // reference and has to outlive the builder.
  RecordBuilder(const oldstore::Schema& schema, std::int64_t key) : m_schema(schema), m_bytes(schema.recordSize, 0) {
    oldstore::PutInt64(m_bytes.data(), key);
    if (schema.columnMap.count("valid")) Int("valid", 1);
  }
  // An unknown column name makes at() throw, so a misspelt name cannot write to a wrong offset.
  const oldstore::Column& Col(const std::string& name) const {
    return m_schema.columns[m_schema.columnMap.at(name)];
  }
  RecordBuilder& Int(const std::string& name, std::int32_t v) {
    oldstore::PutInt32(&m_bytes[Col(name).offset], v);
    return *this;
  }
  RecordBuilder& Int64(const std::string& name, std::int64_t v) {
    oldstore::PutInt64(&m_bytes[Col(name).offset], v);
    return *this;
  }
  RecordBuilder& Double(const std::string& name, double v) {
    std::memcpy(&m_bytes[Col(name).offset], &v, 8);
    return *this;
  }
  RecordBuilder& Text(const std::string& name, const std::string& v) {
    const oldstore::Column& c = Col(name);
    // At most size - 1 characters are copied, so the last byte stays 0 and ends the text: a column
    // of 8 bytes takes 7 characters.
    std::memcpy(&m_bytes[c.offset], v.data(), std::min<std::size_t>(v.size(), c.size - 1));
    return *this;
  }
  oldstore::Bytes Bytes() const { return m_bytes; }

 private:
  const oldstore::Schema& m_schema;
  oldstore::Bytes m_bytes;
};

}  // namespace

oldstore::Bytes DatabaseBytes(const DataSet& set) {
  oldstore::Archive a;
  {
    oldstore::Table t{"accts_table", "", 0, 0, oldstore::AcctsSchema(), {}, {}};
    std::vector<oldstore::Bytes> records;
    // Keys run from 1 in list order, apart from acct.id; the trades further down use their own id
    // as key.
    std::int64_t key = 0;
    for (const Account& acct : set.accounts)
      records.push_back(RecordBuilder(t.schema, ++key)
                            .Int("acct_id", acct.id)
                            .Text("acct_num", acct.num)
                            .Text("acct_name", acct.name)
                            .Text("acct_username", acct.user)
                            .Text("acct_pass", acct.pass)
                            .Int("brok_id", acct.brokId)
                            .Bytes());
    // The table may be moved only now, because each RecordBuilder above reads t.schema.
    oldstore::AddTable(a, std::move(t), records);
  }
  {
    oldstore::Table t{"perf_data_table", "", 0, 0, oldstore::PerfDataSchema(), {}, {}};
    oldstore::AddTable(a, std::move(t), {});
  }
  {
    oldstore::Table t{"portfolio_table", "", 0, 0, oldstore::PortfolioSchema(), {}, {}};
    std::vector<oldstore::Bytes> records;
    std::int64_t key = 0;
    for (const Symbol& s : set.symbols)
      records.push_back(RecordBuilder(t.schema, ++key).Text("stock_sym", s.symbol).Double("price", s.price).Bytes());
    oldstore::AddTable(a, std::move(t), records);
  }
  // With withTrades off the table is left out altogether, unlike perf_data_table, which is written
  // without records.
  if (set.withTrades) {
    oldstore::Table t{"trans_table", "", 0, 0, oldstore::TransSchema(), {}, {}};
    std::vector<oldstore::Bytes> records;
    records.reserve(set.trades.size());
    for (const Trade& tr : set.trades)
      records.push_back(RecordBuilder(t.schema, tr.id)
                            .Int("trans_id", tr.id)
                            .Int("trans_type", tr.code)
                            .Text("stock_sym", tr.symbol)
                            .Int("acct_id", tr.acct)
                            .Double("quantity", tr.quantity)
                            .Double("unitprice", tr.unitPrice)
                            .Double("total", tr.total)
                            .Int64("dttrade", tr.dttrade)
                            .Bytes());
    oldstore::AddTable(a, std::move(t), records);
  }
  return oldstore::WriteArchive(a);
}

// The page objects refer to each other by plain pointers, while items, pairs and the two group
// pointers own them. The owners live to the end of the function, so the pointers hold until
// WriteArchive has run; growing the vectors moves only the unique_ptrs, not the objects.
oldstore::Bytes GroupingBytes(const DataSet& set, bool secondGroup) {
  std::vector<std::unique_ptr<oldpages::Item>> items;
  std::vector<std::unique_ptr<oldpages::Pair>> pairs;
  auto item = [&](int id, int code, double qty) {
    auto i = std::make_unique<oldpages::Item>();
    i->transId = std::to_string(id);
    i->oldType = code;
    i->quantity = qty;
    i->used = qty;
    items.push_back(std::move(i));
    return items.back().get();
  };
  auto makeGroup = [&](const std::vector<Pair>& list) {
    auto g = std::make_unique<oldpages::Group>();
    for (const Pair& p : list) {
      auto w = std::make_unique<oldpages::Pair>();
      w->symbol = p.symbol;
      w->id = p.id;
      w->quantity = p.quantity;
      w->st = p.st;
      w->close = item(p.closeId, p.closeCode, p.quantity);
      w->opens = {item(p.openId, p.openCode, p.quantity)};
      g->pairs.emplace_back(p.symbol, w.get());
      g->counter = std::max(g->counter, p.id);
      pairs.push_back(std::move(w));
    }
    return g;
  };
  auto first = makeGroup(set.pairs);
  std::unique_ptr<oldpages::Group> second;
  oldpages::PageData pages;
  pages.objects.emplace_back(5, first.get());
  if (secondGroup) {
    // This pair uses trade ids 1 and 2, as the pair in SmallSet does; its id 99 and symbol DECOY
    // tell the two apart.
    second = makeGroup({Pair{99, "DECOY", 1, 0, 2, 1, 1, 0}});
    pages.objects.emplace_back(9, second.get());
  }
  return oldpages::WriteArchive(pages);
}

std::string BrokerListText(const std::vector<std::pair<int, std::string>>& brokers) {
  HTag root("Database");
  auto* table = new HTag("table");
  table->SetAttribute("name", "broker_table");
  for (const auto& [id, name] : brokers) {
    auto* e = new HTag("element");
    e->SetAttribute("brok_id", id);
    e->SetAttribute("brok_name", name);
    e->SetAttribute("brok_order", "1");
    table->AddChild(e);
  }
  root.AddChild(table);
  std::ostringstream out;
  root.WriteXml(out, 0, 0);
  return out.str();
}

// The texts go in without escaping, so they must not hold & or <.
std::string ClientListXml(const std::vector<Client>& clients) {
  std::string xml = "<?xml version=\"1.0\"?>\n<ClientList>\n";
  for (const Client& c : clients)
    xml += "  <ProClientInfo><username>" + c.user + "</username><FirstName>" + c.first + "</FirstName><LastName>" +
           c.last + "</LastName><SSN>" + c.ssn + "</SSN></ProClientInfo>\n";
  return xml + "</ClientList>\n";
}

oldstore::Bytes LegacyTextFile(const std::string& text, const std::string& passphrase) {
  // The length goes in front of the text and is enciphered with it: "abc" gives 4 + 3 = 7 plain
  // bytes.
  oldstore::Bytes plain(4);
  oldstore::PutInt32(plain.data(), static_cast<std::int32_t>(text.size()));
  plain.insert(plain.end(), text.begin(), text.end());
  return oldstore::LegacyEncipher(plain, passphrase);
}

void WriteBytes(const std::string& path, const oldstore::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

DataSet LargeDataSet(int trades, int symbols, int accounts, int pairs) {
  DataSet set;
  for (int a = 1; a <= accounts; ++a)
    set.accounts.push_back({a, "N" + std::to_string(a), "Account " + std::to_string(a), "user", "pw", 1010});
  auto name = [](int s) {
    std::string n = std::to_string(s);
    // Pads to four digits: 7 gives S0007, while 12345 keeps its five digits as S12345.
    return "S" + std::string(4 - std::min<std::size_t>(4, n.size()), '0') + n;
  };
  for (int s = 0; s < symbols; ++s) set.symbols.push_back({name(s), 10.0 + s});
  set.trades.reserve(trades);
  for (int i = 1; i <= trades; ++i) {
    // Trades come in twos: 1 and 2 share symbol 0, 3 and 4 symbol 1, and so on round the list; the
    // account below steps the same way. With trades to make, symbols and accounts must not be 0.
    const int s = ((i - 1) / 2) % symbols;
    const bool buy = (i % 2) == 1;
    set.trades.push_back({i, name(s), buy ? 0 : 1, 1 + ((i - 1) / 2) % accounts, 10, 5.5, 55,
                          0x07D90C1F173B0000LL});
  }
  // Pair p joins trades 2p - 1 and 2p, which both have symbol index (p - 1) % symbols. The second
  // condition stops before a trade that does not exist: 5 trades allow two pairs.
  for (int p = 1; p <= pairs && 2 * p <= trades; ++p)
    set.pairs.push_back({p, name((p - 1) % symbols), 2 * p - 1, 0, 2 * p, 1, 10, 1.5});
  return set;
}

DataSet SmallSet() {
  DataSet set;
  set.accounts = {{7, "A-7", "Main", "jo", "secret", 1010}};
  set.symbols = {{"IBM", 101.5}, {"IBMC", 2.25}, {"  NONE\t", 0}};
  // Totals are not always quantity times price: trade 1 has 100 x 10 = 1000, but trade 3 has 1 x 2
  // against 200. Trades 3 and 4 belong to no pair.
  set.trades = {{1, "IBM", 0, 7, 100, 10, 1000, 0x07D90C1F173B0000LL},
                {2, "IBM", 1, 7, 100, 12, 1200, 0x07DA060100000000LL},
                {3, "IBMC", 4, 7, 1, 2, 200, 0},
                {4, "IBMC", 12, 7, 1, 0, 50, 0}};
  set.pairs = {{3, "IBM", 1, 0, 2, 1, 100, 200}};
  return set;
}

}  // namespace olddata

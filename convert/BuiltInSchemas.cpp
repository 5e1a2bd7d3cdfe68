/*
 * Builds the old storage engine's table schemas from code. MakeBuiltInSchema looks a name up in
 * kBuiltIns and passes the matching Define function to a BuiltInSchema, whose constructor runs it
 * to add the columns. Columns are added in sequence after an 8-byte start, so the order and widths
 * in each Define function describe the old record and must not change. The same table gives
 * BuiltInSchemaNames its list and order.
 */
#include "convert/BuiltInSchemas.h"

namespace qmconvert {

namespace {

// A built-in schema: its name, record size 8, then its columns.
class BuiltInSchema : public DBSchemaDef {
 public:
  using Define = void (*)(DBSchemaDef&);
  // The base is built first, then m_define is set, and only then does the body run. The virtual
  // call to DefineColumns therefore reaches this class's override with a valid function pointer;
  // the same call from the base constructor could not reach it.
  BuiltInSchema(const std::string& name, Define define) : DBSchemaDef(name), m_define(define) {
    // The size must be set before the columns are added. It starts at 8 because every record
    // begins with its 8-byte key, and the column widths come on top.
    SetRecordSize(8);
    DefineColumns();
  }
  // Running this a second time on the same object would add every column again, as the constructor
  // has already called it.
  void DefineColumns() override { m_define(*this); }

 private:
  Define m_define;
};

// The widths add up to 184, which with the 8-byte start gives the record size of 192. In all five
// functions the sixth argument is filled for the enum columns alone, and the seventh is passed
// only for "change" and "date".
void DefineAccts(DBSchemaDef& s) {
  s.AddColumn("acct_id", kKindInteger, 4, kIndexKey, "", "");
  s.AddColumn("acct_num", kKindText, 30, kIndexNone, "", "");
  s.AddColumn("acct_name", kKindText, 30, kIndexNone, "", "");
  s.AddColumn("acct_username", kKindText, 30, kIndexNone, "", "");
  s.AddColumn("acct_pass", kKindText, 30, kIndexNone, "", "");
  s.AddColumn("acct_value", kKindAmount, 8, kIndexNone, "", "");
  s.AddColumn("acct_cash_avail", kKindAmount, 8, kIndexNone, "", "");
  s.AddColumn("acct_cash_margin", kKindAmount, 8, kIndexNone, "", "");
  s.AddColumn("acct_last_sync", kKindDateTime, 8, kIndexNone, "", "");
  s.AddColumn("acct_sync_sch", kKindEnum, 4, kIndexNone, "", "SyncType");
  s.AddColumn("valid", kKindInteger, 4, kIndexNone, "", "");
  s.AddColumn("brok_id", kKindInteger, 4, kIndexNone, "", "");
  s.AddColumn("change", kKindDateTime, 8, kIndexNone, "", "", "changed");
  s.AddColumn("acct_sync_dtend", kKindDateTime, 8, kIndexNone, "", "");
}

// The widths add up to 486, so the record size is 494.
void DefineBroker(DBSchemaDef& s) {
  s.AddColumn("brok_id", kKindInteger, 4, kIndexKey, "", "");
  s.AddColumn("brok_name", kKindText, 30, kIndexNone, "", "");
  s.AddColumn("brok_ofx_url", kKindText, 120, kIndexNone, "", "");
  s.AddColumn("brok_org", kKindText, 100, kIndexNone, "", "");
  s.AddColumn("brok_fid", kKindText, 100, kIndexNone, "", "");
  s.AddColumn("brok_bid", kKindText, 100, kIndexNone, "", "");
  s.AddColumn("brok_order", kKindInteger, 4, kIndexNone, "", "");
  s.AddColumn("brok_appid", kKindText, 12, kIndexNone, "", "");
  s.AddColumn("brok_appver", kKindText, 8, kIndexNone, "", "");
  s.AddColumn("change", kKindDateTime, 8, kIndexNone, "", "", "changed");
}

// The smallest of the schemas: 8 + 4 + 8 = 20 bytes of columns after the 8-byte start, so 28 in
// all. The key column here is a date, not an id.
void DefinePerfData(DBSchemaDef& s) {
  s.AddColumn("date", kKindDateTime, 8, kIndexKey, "", "", "perf_date");
  s.AddColumn("acct_id", kKindInteger, 4, kIndexNone, "", "");
  s.AddColumn("value", kKindAmount, 8, kIndexNone, "", "");
}

// The key column is the symbol text, 8 bytes wide. The widths add up to 100, so the record size is
// 108.
void DefinePortfolio(DBSchemaDef& s) {
  s.AddColumn("stock_sym", kKindText, 8, kIndexKey, "", "");
  s.AddColumn("quantity", kKindDecimal, 8, kIndexNone, "", "");
  s.AddColumn("price", kKindAmount, 8, kIndexNone, "", "");
  s.AddColumn("change_today", kKindDecimal, 8, kIndexNone, "", "");
  s.AddColumn("real_gain", kKindAmount, 8, kIndexNone, "", "");
  s.AddColumn("unreal_gain", kKindAmount, 8, kIndexNone, "", "");
  s.AddColumn("high_52", kKindAmount, 8, kIndexNone, "", "");
  s.AddColumn("low_52", kKindAmount, 8, kIndexNone, "", "");
  s.AddColumn("cost_basis", kKindAmount, 8, kIndexNone, "", "");
  s.AddColumn("valid", kKindInteger, 4, kIndexNone, "", "");
  s.AddColumn("change", kKindDateTime, 8, kIndexNone, "", "", "changed");
  s.AddColumn("exch", kKindText, 8, kIndexNone, "", "");
  s.AddColumn("reserved", kKindText, 8, kIndexNone, "", "");
}

// The widths add up to 120, so the record size is 128.
void DefineTrans(DBSchemaDef& s) {
  s.AddColumn("trans_id", kKindInteger, 4, kIndexKey, "", "");
  s.AddColumn("trans_type", kKindEnum, 4, kIndexNone, "", "TransType");
  s.AddColumn("stock_sym", kKindText, 8, kIndexNone, "", "");
  s.AddColumn("acct_id", kKindInteger, 4, kIndexNone, "", "");
  s.AddColumn("quantity", kKindDecimal, 8, kIndexNone, "", "");
  s.AddColumn("unitprice", kKindAmount, 8, kIndexNone, "", "");
  // The transaction converters read this column by exactly this spelling, so a change here must be
  // made there too.
  s.AddColumn("commision", kKindAmount, 8, kIndexNone, "", "");
  s.AddColumn("total", kKindAmount, 8, kIndexNone, "", "");
  s.AddColumn("dttrade", kKindDateTime, 8, kIndexNone, "", "");
  s.AddColumn("dtsettle", kKindDateTime, 8, kIndexNone, "", "");
  s.AddColumn("valid", kKindInteger, 4, kIndexNone, "", "");
  s.AddColumn("strike_price", kKindAmount, 8, kIndexNone, "", "");
  s.AddColumn("change", kKindDateTime, 8, kIndexNone, "", "", "changed");
  s.AddColumn("currency", kKindEnum, 4, kIndexNone, "", "CurrencyType");
  s.AddColumn("lot_id", kKindText, 20, kIndexNone, "", "");
  s.AddColumn("reserved", kKindDateTime, 8, kIndexNone, "", "");
}

struct BuiltIn {
  const char* name;
  BuiltInSchema::Define define;
};

// A new schema needs one entry here to be both creatable and listed; its position decides its
// place in BuiltInSchemaNames.
const BuiltIn kBuiltIns[] = {
    {"accts_schema", &DefineAccts},         {"broker_schema", &DefineBroker},
    {"trans_schema", &DefineTrans},         {"portfolio_schema", &DefinePortfolio},
    {"perf_data_schema", &DefinePerfData},
};

}  // namespace

// The comparison is exact, including case. Each call builds a separate schema that the caller
// owns.
std::unique_ptr<DBSchemaDef> MakeBuiltInSchema(const std::string& name) {
  for (const BuiltIn& b : kBuiltIns) {
    if (name == b.name) return std::make_unique<BuiltInSchema>(b.name, b.define);
  }
  return nullptr;
}

// The list is built on the first call and kept until the program ends, so the returned reference
// stays valid.
const std::vector<std::string>& BuiltInSchemaNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const BuiltIn& b : kBuiltIns) v.emplace_back(b.name);
    return v;
  }();
  return names;
}

}  // namespace qmconvert

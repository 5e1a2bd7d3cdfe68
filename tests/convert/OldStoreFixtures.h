#pragma once
// Old database archives worked out by hand from the archive and block
// layouts, byte by byte: the tests and the fuzzers' seeds use them.
#include <string>

#include "tests/convert/OldStoreWriter.h"

namespace oldstore {

// "ICWV", "0.1", 255 and a null root.
inline Bytes NullRootFile() { return FromHex("49 43 57 56 03 00 00 00 30 2E 31 FF 00 00 00 00 00 00 00"); }

// A DBSchemaNode as root: "acct_id", kind 0, size 4, offset 8, index kind 1,
// no default, no enumeration.
inline Bytes SchemaNodeFile() {
  return FromHex(
      "49 43 57 56 03 00 00 00 30 2E 31 FF 00 00 00"
      " FE FF FF FF 9D FD DA 1C 00 00"
      " 07 00 00 00 61 63 63 74 5F 69 64"  // "acct_id"
      " 00 00 00 00 04 00 00 00 08 00 00 00 01 00 00 00"
      " 00 00 00 00 00 00 00 00");
}

// One table "trans_table" holding one trade (id 7, type 1, "IBM", account 1,
// quantity 100, traded 2009-12-31 23:59), its schema archived without
// columns (the built-in one replaces it).
inline Bytes OneTradeFile() {
  std::string hex =
      "49 43 57 56 03 00 00 00 30 2E 31 FF 00 00 00"              // mark, "0.1", 255
      " FE FF FF FF B5 AB F6 01 00 00"                            // new class Database, index 0
      " 01 00 00 00"                                              // one table
      " 0B 00 00 00 74 72 61 6E 73 5F 74 61 62 6C 65"             // "trans_table"
      " FE FF FF FF 0E 87 93 12 01 00"                            // new class DBTable, index 1
      " 0B 00 00 00 74 72 61 6E 73 5F 74 61 62 6C 65"             // its name
      " 00 00 00 00"                                              // block counter 0
      " FE FF FF FF 66 0A 54 D2 02 00"                            // new class DBSchemaDef, index 2
      " 00 00 00 00 00 00 00 00 80 00 00 00"                      // no map, no columns, record size 128
      " 0C 00 00 00 74 72 61 6E 73 5F 73 63 68 65 6D 61"          // "trans_schema"
      " FE FF FF FF 03 9C 5A 9E 03 00"                            // new class DBMainIndex, index 3
      " 00 00 00 00 00 00 00 00"                                  // both maps empty
      " 00 00 00 00"                                              // table kind 0
      " FE FF FF FF 65 B4 A0 C5 04 00"                            // new class DBBlockCache, index 4
      " 01 00 00 00"                                              // owner: object 1, the root
      " 01 00 00 00 0B 00 00 00 74 72 61 6E 73 5F 74 61 62 6C 65"  // one mapping: trans_table,
      " 00 00 00 00 00 00 00 00"                                  //   block 0, slot 0
      " 01 00 00 00"                                              // one block
      " 80 00 01 00 3F 00 A0 1F FF FF FF FF FF FF FF FF 00 00 00 00 80 0F 00 00"  // its header
      " 07 00 00 00 00 00 00 00"                                  // key 7
      " 07 00 00 00 01 00 00 00 49 42 4D 00 00 00 00 00"          // trans_id, trans_type, "IBM"
      " 01 00 00 00 00 00 00 00 00 00 59 40"                      // acct_id, quantity 100.0
      " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"  // unitprice .. total
      " 00 00 3B 17 1F 0C D9 07";                                 // dttrade at 60
  Bytes bytes = FromHex(hex);
  // The rest of the block is zero: 8096 bytes from the header on.
  const std::size_t blockStart = bytes.size() - 24 - 68;
  bytes.resize(blockStart + 8096, 0);
  const Bytes next = FromHex("01 00 00 00");  // next slot
  bytes.insert(bytes.end(), next.begin(), next.end());
  return bytes;
}

}  // namespace oldstore

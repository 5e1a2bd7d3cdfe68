// Reading object archives of the previous version: the library's own class
// registry, the reader's options, and archives worked out by hand from the
// archive layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "convert/ConvertClasses.h"
#include "convert/DBData.h"
#include "convert/DBMainIndex.h"
#include "convert/DBSchemaNode.h"
#include "core/HArchive.h"
#include "platform/SettingsStore.h"
#include "tests/convert/OldStoreFixtures.h"
#include "tests/convert/OldStoreTestSupport.h"

using namespace qmconvert;
using oldstore::Bytes;
using oldstore::FromHex;

namespace {

// Reads one archive with the library's options and takes ownership of the root. A null result can
// mean either an archive that holds no object or a failed read, so callers that care pass ok to
// tell the two apart.
std::unique_ptr<ISerializable> ReadWithLibrary(const Bytes& bytes, bool* ok = nullptr) {
  HMemoryArchiveReader reader(bytes);
  reader.SetOptions(ArchiveOptions());
  ISerializable* root = nullptr;
  const bool read = reader.ReadArchive(root);
  if (ok) *ok = read;
  return std::unique_ptr<ISerializable>(root);
}

// A class of the program's own under an old class's name.
struct ProgramTable : ISerializable {
  const HClassInfo& GetClassInfo() const override {
    // The name matches the library's table class, and since ids are hashes of names, both classes
    // answer to the same id in an archive. The object is static because GetClassInfo returns a
    // reference to it.
    static const HClassInfo info("DBTable", 1, &ISerializable::ClassInfo);
    return info;
  }
  static ISerializable* Make(const ISerializable*) { return new ProgramTable; }
};

}  // namespace

TEST(OldArchive, ClassIdsAreTheNameHashAndTheLibraryRegistersItsClasses) {
  EXPECT_EQ(static_cast<std::int32_t>(HClassIdOfName("Database")), 32943029);
  // Ids are stored in the files, so a changed hash would make old archives unreadable. This one is
  // 0x1293870E and appears low byte first, as 0E 87 93 12, in the table archive of the next test.
  EXPECT_EQ(static_cast<std::int32_t>(HClassIdOfName("DBTable")), 311658254);
  struct Case {
    const char* name;
    bool (*isIt)(const ISerializable*);
  };
  const Case cases[] = {
      {"Database", [](const ISerializable* p) { return dynamic_cast<const Database*>(p) != nullptr; }},
      {"DBBlockCache", [](const ISerializable* p) { return dynamic_cast<const DBBlockCache*>(p) != nullptr; }},
      {"DBMainIndex", [](const ISerializable* p) { return dynamic_cast<const DBMainIndex*>(p) != nullptr; }},
      {"DBSchemaDef", [](const ISerializable* p) { return dynamic_cast<const DBSchemaDef*>(p) != nullptr; }},
      {"DBSchemaNode", [](const ISerializable* p) { return dynamic_cast<const DBSchemaNode*>(p) != nullptr; }},
      {"DBTable", [](const ISerializable* p) { return dynamic_cast<const DBTable*>(p) != nullptr; }},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ISerializable> made(ClassRegistry().CreateById(HClassIdOfName(c.name)));
    ASSERT_NE(made, nullptr) << c.name;
    EXPECT_TRUE(c.isIt(made.get())) << c.name;
    EXPECT_EQ(made->GetTypeName(), c.name);
    EXPECT_EQ(made->GetClassInfo().GetVersion(), 1);
    EXPECT_EQ(made->GetClassInfo().GetBase(), &ISerializable::ClassInfo);
  }
  EXPECT_EQ(ISerializable::ClassInfo().GetVersion(), -1);
  // The library's classes stay out of the program's registry.
  EXPECT_FALSE(HClassFactory::IsRegistered(HClassIdOfName("Database")));
}

TEST(OldArchive, EachReaderBuildsTheClassesOfItsOwnRegistry) {
  // The program's registry outlives the test, so this entry is taken out again in the last line.
  // The same bytes are then read twice, and the options given to the reader decide which class
  // comes out.
  ASSERT_TRUE(HClassFactory::Register("DBTable", &ProgramTable::Make));
  // A table object as root: name, counter, null schema, null index, kind.
  const Bytes bytes = FromHex(
      "49 43 57 56 03 00 00 00 30 2E 31 FF 00 00 00 FE FF FF FF 0E 87 93 12 00 00"
      " 01 00 00 00 54"  // name "T"
      " 05 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00");  // counter 5, no schema, no index, kind 1
  {
    HMemoryArchiveReader reader(bytes);
    ISerializable* root = nullptr;
    ASSERT_TRUE(reader.ReadArchive(root));
    std::unique_ptr<ISerializable> owned(root);
    EXPECT_NE(dynamic_cast<ProgramTable*>(root), nullptr);
  }
  bool ok = false;
  std::unique_ptr<ISerializable> root = ReadWithLibrary(bytes, &ok);
  ASSERT_TRUE(ok);
  auto* table = dynamic_cast<DBTable*>(root.get());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetName(), "T");
  EXPECT_EQ(table->GetBlockCounter(), 5);
  EXPECT_EQ(table->GetKind(), 1);
  EXPECT_TRUE(HClassFactory::Unregister("DBTable"));
}

TEST(OldArchive, OptionsTakeAnyMarkAndFailOnClassesWithoutFactory) {
  // Mark "XXXX", then a root of a class no registry knows (id 01 02 03 04).
  const Bytes otherMark = FromHex("58 58 58 58 03 00 00 00 30 2E 31 FF 00 00 00 00 00 00 00");
  const Bytes unknown = FromHex("49 43 57 56 03 00 00 00 30 2E 31 FF 00 00 00 FE FF FF FF 01 02 03 04 00 00");
  {
    HMemoryArchiveReader reader(otherMark);
    EXPECT_EQ(reader.ReadArchive(), nullptr);
    EXPECT_TRUE(reader.Failed());  // the program's reader wants "ICWV"
  }
  {
    HMemoryArchiveReader reader(unknown);
    // The starting value is a non-null dummy that is not dereferenced: the check for null below
    // passes only if ReadArchive itself stores the null.
    ISerializable* root = reinterpret_cast<ISerializable*>(1);
    EXPECT_TRUE(reader.ReadArchive(root));  // an unknown class reads as nothing
    EXPECT_EQ(root, nullptr);
  }
  bool ok = false;
  // The library's options turn both outcomes around: a foreign mark is accepted and the null root
  // behind it is read, while the unknown class, which the default reader passes over, now fails
  // the read.
  EXPECT_EQ(ReadWithLibrary(otherMark, &ok), nullptr);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ReadWithLibrary(unknown, &ok), nullptr);
  EXPECT_FALSE(ok);
}

TEST(OldArchive, NullRootFixtureReadsAsNoObject) {
  bool ok = false;
  EXPECT_EQ(ReadWithLibrary(oldstore::NullRootFile(), &ok), nullptr);
  EXPECT_TRUE(ok);
}

TEST(OldArchive, SchemaNodeFixtureReadsItsFields) {
  // Ties the hand-written archives to the hash: 9D FD DA 1C in the byte strings of the next tests
  // is this value, low byte first. A changed hash shows up here by itself, not as a puzzling read
  // error.
  ASSERT_EQ(HClassIdOfName("DBSchemaNode"), 0x1CDAFD9Du);
  const Bytes bytes = oldstore::SchemaNodeFile();
  bool ok = false;
  std::unique_ptr<ISerializable> root = ReadWithLibrary(bytes, &ok);
  ASSERT_TRUE(ok);
  auto* node = dynamic_cast<DBSchemaNode*>(root.get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetName(), "acct_id");
  EXPECT_EQ(node->GetKind(), kKindInteger);
  EXPECT_EQ(node->GetSize(), 4);
  EXPECT_EQ(node->GetOffset(), 8);
  EXPECT_EQ(node->GetIndexKind(), kIndexKey);
  EXPECT_EQ(node->GetOutputName(), "");
  EXPECT_EQ(node->GetEnumName(), "");
}

TEST(OldArchive, ANewClassEntryForAKnownClassAppendsItAgain) {
  // A schema whose three columns come as: -2 node (class index 1), -2 node
  // again (index 2), -1 with index 1. Each column: name "c", kind 0, size 4,
  // offset 8, index kind 0, no default, no enumeration.
  const std::string column = " 01 00 00 00 63 00 00 00 00 04 00 00 00 08 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
  // Three class entries result: the schema at index 0 and the node at 1 and 2. A reader that
  // recognised the second node entry and did not append it would have two entries, and index 2
  // would lie outside the table, which fails the read. The last column uses entry 1 through the -1
  // tag and must give the same class.
  const Bytes bytes = FromHex(
      "49 43 57 56 03 00 00 00 30 2E 31 FF 00 00 00"
      " FE FF FF FF 66 0A 54 D2 00 00"  // DBSchemaDef
      " 00 00 00 00 03 00 00 00"
      " FE FF FF FF 9D FD DA 1C 01 00" + column +
      " FE FF FF FF 9D FD DA 1C 02 00" + column +
      " FF FF FF FF 01 00" + column +
      " 14 00 00 00 01 00 00 00 73");  // record size 20, name "s"
  ASSERT_EQ(HClassIdOfName("DBSchemaDef"), 0xD2540A66u);
  bool ok = false;
  std::unique_ptr<ISerializable> root = ReadWithLibrary(bytes, &ok);
  ASSERT_TRUE(ok);
  auto* schema = dynamic_cast<DBSchemaDef*>(root.get());
  ASSERT_NE(schema, nullptr);
  ASSERT_EQ(schema->GetColumnCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(schema->GetColumn(i)->GetName(), "c");
  EXPECT_EQ(schema->GetRecordSize(), 20);
  EXPECT_EQ(schema->GetName(), "s");
}

TEST(OldArchive, DamagedReferencesFailTheRead) {
  const std::string head = "49 43 57 56 03 00 00 00 30 2E 31 FF 00 00 00";
  const char* cases[] = {
      " 05 00 00 00",                     // a back-reference beyond the objects read
      " FD FF FF FF",                     // another negative tag
      " FF FF FF FF 00 00",               // a class index with an empty class table
      " FE FF FF FF 9D FD DA 1C 01 00",   // a class index outside the class table
      " FE FF FF FF 9D FD DA 1C 00 00 07 00 00 00 61 63",  // a node cut short
      " FE FF FF FF 9D FD DA 1C 00 00 FF FF FF 7F",        // a text longer than the rest
  };
  for (const char* tail : cases) {
    // Set to true beforehand, so the check for false passes only if the helper has stored the
    // failed result. The last tail claims a text of 0x7FFFFFFF bytes, 2147483647, with nothing
    // behind it, and the read must report failure.
    bool ok = true;
    EXPECT_EQ(ReadWithLibrary(FromHex(head + tail), &ok), nullptr) << tail;
    EXPECT_FALSE(ok) << tail;
  }
}

TEST(OldArchive, LooseRecordsTakeTheRegisteredSchemaOfTheirName) {
  // The record stores just the name of its schema, so the schemas have to be registered in the
  // global database before the read.
  GlobalDatabase().InitTables();
  // DBData: schema name "trans_schema", two values.
  const std::string dbdata = " FE FF FF FF " + [] {
    const std::uint32_t id = HClassIdOfName("DBData");
    // Four two-digit pairs and three spaces take 11 characters, with the terminator 12 of the 16
    // bytes.
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02X %02X %02X %02X", id & 0xFF, (id >> 8) & 0xFF, (id >> 16) & 0xFF, id >> 24);
    return std::string(hex);
  }() + " 00 00";
  const Bytes bytes = FromHex(
      "49 43 57 56 03 00 00 00 30 2E 31 FF 00 00 00" + dbdata +
      " 0C 00 00 00 74 72 61 6E 73 5F 73 63 68 65 6D 61"  // "trans_schema"
      " 02 00 00 00"
      " 01 00 00 00 61 01 00 00 00 31"    // a = "1"
      " 01 00 00 00 62 00 00 00 00");     // b = ""
  bool ok = false;
  std::unique_ptr<ISerializable> root = ReadWithLibrary(bytes, &ok);
  ASSERT_TRUE(ok);
  auto* data = dynamic_cast<DBData*>(root.get());
  ASSERT_NE(data, nullptr);
  // Compares addresses: the record must point at the schema held by the global database, not at a
  // copy of its own.
  EXPECT_EQ(data->GetSchema(), GlobalDatabase().GetSchema("trans_schema"));
  EXPECT_EQ(data->GetValues(), (std::map<std::string, std::string>{{"a", "1"}, {"b", ""}}));
  // The global database outlives the test, so its tables are dropped here and the check confirms
  // that none remain.
  ResetGlobalDatabase();
  EXPECT_TRUE(GlobalDatabase().GetTables().empty());
}

TEST(OldArchive, ThePassphraseOfOldFilesIsASetting) {
  const std::string folder = qmtest::MakeTempFolder("old_passphrase");
  const Bytes plain = oldstore::WriteArchive(oldstore::FiveTables(2));
  const std::string path = oldstore::WriteFile(folder, "other.bk", oldstore::LegacyEncipher(plain, "Blue Tea Pot"));
  Database db;
  db.InitTables();
  // The file is enciphered with a passphrase other than the built-in one, so loading must fail
  // until the setting supplies it.
  EXPECT_FALSE(db.Load(path));
  ASSERT_TRUE(platform::SettingsStore::Instance().SetString("Settings", kOldFilePassphraseKey, "Blue Tea Pot"));
  EXPECT_EQ(GetOldFilePassphrase(), "Blue Tea Pot");
  // This is the same object after a failed Load: the setting takes effect without building a new
  // Database, and the failure leaves it fit for another try.
  EXPECT_TRUE(db.Load(path)) << db.GetLoadError();
  ASSERT_TRUE(platform::SettingsStore::Instance().SetString("Settings", kOldFilePassphraseKey, ""));
  EXPECT_EQ(GetOldFilePassphrase(), "Green Tea Cup");
}

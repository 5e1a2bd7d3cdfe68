// The services library as the program sees it: its load step, its dynamic
// symbol table, its unload step and its exports given bad input.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "ledgerbase/HEnum.h"
#include "platform/Process.h"
#include "services/QmServices.h"
#include "tests/support/TestDatabase.h"

namespace {

// The registry as this program's own initialisers find it: the library's
// load step has run before them.
std::map<std::string, HEnum*> CaptureRegistry() {
  std::map<std::string, HEnum*> seen;
  if (HEnum::m_EnumTrader) seen = *HEnum::m_EnumTrader;
  return seen;
}
const std::map<std::string, HEnum*> g_registryAtStart = CaptureRegistry();

// Every output line of a program, and its exit status.
int RunAndRead(const std::vector<std::string>& argv, std::vector<std::string>& lines) {
  platform::ChildProcess child;
  if (!child.Start(argv)) return -2;
  std::string line;
  // The guard only against a program that hangs: on a machine busy with
  // other work a line may be long in coming.
  while (child.ReadLine(line, 600000)) lines.push_back(line);
  return child.Wait();
}

// One symbol of `nm` output: its kind letter and its demangled name.
struct Symbol {
  char kind;
  std::string name;
};

std::vector<Symbol> DefinedSymbols(const std::vector<std::string>& options) {
  std::vector<std::string> argv = {"nm"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(QM_SERVICES_LIB);
  std::vector<std::string> lines;
  EXPECT_EQ(RunAndRead(argv, lines), 0);
  std::vector<Symbol> symbols;
  for (const std::string& line : lines) {
    // "address kind name"; the name may hold blanks.
    size_t first = line.find(' ');
    if (first == std::string::npos || first + 3 > line.size()) continue;
    symbols.push_back({line[first + 1], line.substr(first + 3)});
  }
  return symbols;
}

}  // namespace

TEST(ServicesLibrary, LoadRegistersTheEnumerationsFirstAndTheProgramKeepsThem) {
  const std::vector<std::string>& names = EnumerationTypeNames();
  ASSERT_EQ(names.size(), 48u);
  ASSERT_EQ(g_registryAtStart.size(), 48u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_EQ(g_registryAtStart.count(name), 1u);
    EXPECT_NE(g_registryAtStart.at(name), nullptr);
  }
  // The program's own registration at its start-up.
  RegisterEnumerations();
  ASSERT_NE(HEnum::m_EnumTrader, nullptr);
  EXPECT_EQ(HEnum::m_EnumTrader->size(), 48u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(HEnum::GetEnum(name), g_registryAtStart.at(name));
  }
  HEnum* actions = HEnum::GetEnum("TransAction");
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(actions, g_registryAtStart.at("TransAction"));
  EXPECT_EQ(actions->GetFriendlyString(21), "Journal In");
}

TEST(ServicesLibrary, ExportsTheFiveFunctionsAndNothingElse) {
  const std::set<std::string> expected = {"QmServices::UpdateSymbols(", "QmServices::CanImportFile(",
                                          "QmServices::ImportFile(", "QmServices::ApplySmartTime(",
                                          "QmServices::ExpireOptions("};
  std::set<std::string> found;
  std::vector<Symbol> exported = DefinedSymbols({"-D", "--defined-only", "-C"});
  for (const Symbol& s : exported) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.kind, 'T');
    std::string head = s.name.substr(0, s.name.find('(') + 1);
    EXPECT_EQ(expected.count(head), 1u);
    found.insert(head);
  }
  EXPECT_EQ(exported.size(), 5u);
  EXPECT_EQ(found, expected);
}

TEST(ServicesLibrary, HoldsNoCopyOfTheSharedClasses) {
  // The shared classes come from QmModel and Ledgerbase: the library defines
  // none of their out-of-line functions, tables or data, not even hidden.
  const std::vector<std::string> shared = {
      "HEnum::AddEnum(",          "HEnum::GetEnum(",           "HEnum::Destruct(",
      "HEnum::m_EnumTrader",      "HSymboDAO::HSymboDAO()",    "HSymboDAO::GetColumnName(",
      "HSymboDAO::SelectFrom(",   "HTransDAO::HTransDAO()",    "HTransDAO::Insert(",
      "Database::Instance(",      "Database::init(",           "Database::m_this",
      "RegisterEnumerations(",    "EnumerationTypeNames(",     "EnumTransAction::EnumTransAction(",
      "TransPosOfAction(",        "HFieldRecord::Set(",        "vtable for HEnum",
      "vtable for HSymboDAO",     "vtable for HTransDAO",      "typeinfo for HEnum",
      "typeinfo for HSymboDAO",   "typeinfo for HTransDAO",
  };
  std::vector<Symbol> defined = DefinedSymbols({"--defined-only", "-C"});
  ASSERT_FALSE(defined.empty());
  for (const Symbol& s : defined)
    for (const std::string& prefix : shared) EXPECT_NE(s.name.rfind(prefix, 0), 0u) << s.name;
}

TEST(ServicesLibrary, UnloadIsHarmlessAfterTheProgramsExitAndDestroysWhatIsLeft) {
  for (const char* mode : {"after-program-exit", "unload"}) {
    SCOPED_TRACE(mode);
    std::vector<std::string> lines;
    EXPECT_EQ(RunAndRead({QM_SERVICES_PROBE, QM_SERVICES_LIB, mode}, lines), 0);
    EXPECT_EQ(lines, std::vector<std::string>{"ok"});
  }
}

class ServicesExports : public qmtest::DatabaseTest {};

TEST_F(ServicesExports, BadInputGivesFalseAndThrowsNothing) {
  struct Case {
    const char* name;
    bool (*call)();
  };
  static const std::string s_missing = "/nonexistent/folder/file.csv";
  const Case cases[] = {
      {"smart time without ids", [] { return QmServices::ApplySmartTime({}, nullptr); }},
      {"smart time with a text id", [] { return QmServices::ApplySmartTime({"1", "2 or 1=1"}, nullptr); }},
      {"expiry without trades", [] { return QmServices::ExpireOptions({}, nullptr); }},
      {"expiry with a text id", [] { return QmServices::ExpireOptions({{"x", "1"}}, nullptr); }},
      {"expiry with a text quantity", [] { return QmServices::ExpireOptions({{"12", "$5"}}, nullptr); }},
      {"missing file recognised", [] { return QmServices::CanImportFile(s_missing); }},
      {"missing file imported", [] { return QmServices::ImportFile(s_missing, "", "1", "Main", nullptr); }},
      {"import into a text account", [] { return QmServices::ImportFile(s_missing, "", "x'y", "Main", nullptr); }},
      {"update without a service", [] { return QmServices::UpdateSymbols("", nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool result = true;
    EXPECT_NO_THROW(result = c.call());
    EXPECT_FALSE(result);
  }
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "0");
}

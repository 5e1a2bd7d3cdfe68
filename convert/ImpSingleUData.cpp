/*
 * Turns one chosen database file and its optional grouping file into a single tree of tables. The
 * dialog supplies the paths, the files are loaded into the process-wide database and page data,
 * and both are exported to tags. From then on the work is done on tags alone, and each old table
 * is dropped once converted, so that old and new rows overlap as little as possible.
 */
#include "convert/ImpSingleUData.h"

#include <memory>

#include "convert/CFileBrowseDlg.h"
#include "convert/ConvertRecords.h"
#include "convert/Database.h"
#include "convert/HPageData.h"
#include "convert/OldDataFiles.h"
#include "core/HTag.h"
#include "platform/MessageBox.h"

using namespace qmconvert;

namespace {

constexpr const char* kMsgNoGrouping =
    "Associated bk2 file not found! Grouping information would not be loaded, continue loading database?";
constexpr const char* kMsgImportFailed = "There was an error importing database files.";

}  // namespace

ImpSingleUData::ImpSingleUData() = default;
ImpSingleUData::ImpSingleUData(const ImpSingleUData&) = default;
ImpSingleUData& ImpSingleUData::operator=(const ImpSingleUData&) = default;
ImpSingleUData::~ImpSingleUData() = default;

std::string ImpSingleUData::GetLastFailure() { return LastFailure(); }

HTag* ImpSingleUData::getOldAsNewDB() {
  ConversionScope scope;

  CFileBrowseDlg dlg;
  dlg.SetHiddenControlId(CFileBrowseDlg::kModeSingle);
  if (dlg.DoModal() != platform::kIdOk) return nullptr;

  // The paths are used as chosen; only the grouping file's name is found
  // whatever its letter case.
  const std::string databasePath = dlg.GetDatabaseLocation();
  const std::string groupingPath = GroupingPathFor(databasePath);
  bool withGrouping = CanOpen(groupingPath);
  // The question appears only when the grouping file cannot be opened. An answer other than yes
  // ends the conversion like a cancel, with the failure text still empty.
  if (!withGrouping &&
      platform::PresentMessage(kMsgNoGrouping, platform::ApplicationTitle(),
                               platform::kMbYesNo | platform::kMbIconQuestion) != platform::kIdYes)
    return nullptr;

  if (!GlobalDatabase().ImportBrokerFile(dlg.GetBrokerFilePath())) {
    platform::PresentMessage(kMsgImportFailed, platform::ApplicationTitle(), platform::kMbOk | platform::kMbIconError);
    return nullptr;
  }
  // No message is shown here: LoadDataSet has left the reason in the last failure text.
  if (!LoadDataSet(databasePath, groupingPath, withGrouping)) return nullptr;

  // The export reads both the database and the page data, so it has to come before the two calls
  // that free them.
  OldTables old = ExportOldTables();
  // The old engine and the page data are not needed once their tables are
  // tags: freed now, they do not add to what the conversion holds.
  FreePageData();
  ResetGlobalDatabase();
  std::unique_ptr<HTag> brokers(NewTable("broker_table"));
  std::unique_ptr<HTag> accounts(NewTable("accts_table"));
  std::unique_ptr<HTag> trades(NewTable("trans_table"));
  std::unique_ptr<HTag> symbols(NewTable("sym_table"));
  // Stays null without a grouping file, and the result then has no grp_table at all rather than an
  // empty one.
  std::unique_ptr<HTag> groups;
  SymbolTypeMap types;

  ConvertBrokers(brokers.get(), old.Get("broker_table"));
  old.Drop("broker_table");
  ConvertAccounts(accounts.get(), old.Get("accts_table"), 1);
  old.Drop("accts_table");
  // The slices share one types map, and the symbols are converted only after the last slice, so
  // they get the map as all transactions left it.
  old.ConvertInSlices("trans_table", [&](const HTag* slice) { ConvertTransactions(trades.get(), slice, types); });
  ConvertSymbols(symbols.get(), old.Get("portfolio_table"), types);
  old.Drop("portfolio_table");
  if (withGrouping) {
    groups.reset(NewTable("grp_table"));
    old.ConvertInSlices("grp_table", [&](const HTag* slice) { ConvertGroups(groups.get(), slice); });
  }
  old.root.reset();

  auto root = std::make_unique<HTag>("tables");
  root->AddChild(brokers.release());
  root->AddChild(accounts.release());
  root->AddChild(symbols.release());
  root->AddChild(trades.release());
  if (groups) root->AddChild(groups.release());
  return root.release();
}

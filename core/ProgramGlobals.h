#pragma once
#include <cstddef>
#include <string>

#include "core/HClassFactory.h"
#include "core/HCriticalSection.h"

// The program's named constants and the program-wide objects that exist
// before the main program runs.
//
// Everything that has to be registered (the 48 named enumerations and the two
// archive classes) is registered by InitializeProgramGlobals, which the
// program's start-up code calls once on the start-up thread before any other
// thread exists (tests call it too). Nothing here depends on the order in
// which static objects are constructed: the constants are compile-time
// constants and the locks need no set-up.
//
// The zero texts of the number formatter are in core/TextConv.h
// (g_strZeroTexts, g_strZeroText) and the day-half suffixes in
// core/HDateTime.h (g_strAM, g_strPM).

// ---------------------------------------------------------------------------
// Program-wide locks

// The symbol store's batch inserts and updates.
extern HCriticalSection SymbolRecordsLock;
// Additions to the broker-position table.
extern HCriticalSection PortTableLock;
// Inserts of corporate-action rows coming from synchronisation.
extern HCriticalSection CorpEventInsertLock;
// The group store's last-group-id counter.
extern HCriticalSection GroupIdLock;
// The transaction store's inserts, lock updates and reads of the highest and
// of the last inserted transaction identifier.
extern HCriticalSection TransStoreLock;

// ---------------------------------------------------------------------------
// Shared texts

// The data folder's name below the program folder.
inline constexpr const char* g_strDataFolder = "qm_data_files";
// The log folder, appended to the program folder as it stands (it begins and
// ends with a separator).
inline constexpr const char* g_strLogFolder = "\\qm_data_files\\Logs\\";
// The encrypted broker information file, and its plain update read first.
inline constexpr const char* g_strBrokerInfoFile = "brk.info";
inline constexpr const char* g_strBrokerUpdateFile = "brk_update.xml";
// The names of the two built-in import profiles (seeded with the database).
inline constexpr const char* g_strImportProfile3x = "QM 3.X file";
inline constexpr const char* g_strImportProfile2x = "QM 2.X file";
// The maker's support page, opened in the web browser.
inline constexpr const char* g_strSupportUrl = "http://www.example.com/html/support.html";
// The maker's home page (the Research screen's Home button).
inline constexpr const char* g_strHomeUrl = "http://www.example.com/";
// The mark in a transaction's note while the transaction waits for review.
inline constexpr const char* g_strUnconfirmed = "Unconfirmed";

// The built-in passphrase of the encrypted data files. It is only the default
// of the setting that holds the passphrase: read it with GetDataPassphrase().
// Never log it.
inline constexpr const char* g_strDataPassphrase = "7Amber Harbor Lake7";
// The settings-store key (section "Settings") of the data passphrase.
inline constexpr const char* g_strDataPassphraseKey = "data_passphrase";
// The passphrase of the encrypted data files: the setting when present, else
// the built-in value.
std::string GetDataPassphrase();

// The data folder: the program folder, a separator and g_strDataFolder.
std::string GetDataFolderPath();
// The log folder: the program folder followed by g_strLogFolder (ends with a
// separator).
std::string GetLogFolderPath();

// ---------------------------------------------------------------------------
// Client preference defaults

// The default value of one client preference key.
struct ClientPrefDefault {
  int key;
  const char* name;   // the key's stored name, e.g. "group_method"
  const char* value;  // the default value
};

// The 41 defaults, keys 1 to 41 in ascending order. Key 42 has none. Keys 6,
// 34 and 35 are empty here: the preference store completes them when it is
// built (CompleteClientPrefDefault), and FindClientPrefDefault gives the
// completed texts from then on.
extern const ClientPrefDefault g_ClientPrefDefaults[41];
inline constexpr std::size_t kClientPrefDefaultCount = 41;
// The default of a key (completed where it has been); null when the key has
// none.
const char* FindClientPrefDefault(int key);
// Completes the empty default of key 6, 34 or 35 with the text the preference
// store made for it. Only the first completion of a key counts, so a text
// handed out by FindClientPrefDefault stays valid; false for other keys and
// for an empty text. Called on the user-interface thread.
bool CompleteClientPrefDefault(int key, const std::string& value);

// ---------------------------------------------------------------------------
// Application settings (the settings store of platform/)

inline constexpr const char* g_strSettingsSection = "Settings";
inline constexpr const char* g_strLoginSection = "Login";
// Window placement and logging values of "Settings".
inline constexpr const char* g_strSettingLeft = "Left";
inline constexpr const char* g_strSettingTop = "Top";
inline constexpr const char* g_strSettingWidth = "Width";
inline constexpr const char* g_strSettingHeight = "Height";
inline constexpr const char* g_strSettingLogLevel = "LogLevel";
inline constexpr const char* g_strSettingLogType = "LogType";
// Values of "Login".
inline constexpr const char* g_strLoginDbTerminal = "DbTerminal";
inline constexpr const char* g_strLoginLastUser = "LastUser";
// Keys of the application's own settings.
inline constexpr const char* g_strSettingStartupTip = "startup_tip";
inline constexpr const char* g_strSettingLastScreen = "last_screen";
inline constexpr const char* g_strSettingBackup = "backup";
inline constexpr const char* g_strSettingLastVersion = "last_qm_ver";
inline constexpr const char* g_strSettingCurrentVersion = "current_qm_ver";
inline constexpr const char* g_strSettingRestore = "restore";
inline constexpr const char* g_strSettingAskFileAssociation = "ask_file_association";
// The default of "ask_file_association": the six file-type flags set, state 1
// for ".qif" and ".qfx", state 0 for the others.
inline constexpr long kDefaultFileAssociation = 66060608;

// The default of an application setting key: "startup_tip" "1", "last_screen"
// "0", "backup" and "restore" the program folder's "Backup" and "Restore"
// folders, "last_qm_ver", "current_qm_ver" and unknown keys empty,
// "ask_file_association" "66060608".
std::string GetAppSettingDefault(const std::string& key);

// The two-bit state that a file-association setting holds for one file type
// (a QM_FILE_EXT value); -1 when the value is not one of the six types.
int FileAssociationState(long setting, int fileExt);

// ---------------------------------------------------------------------------
// OFX sign-on texts

inline constexpr const char* g_strOfxLanguage = "ENG";
// Sent when the broker's own application id or version is empty.
inline constexpr const char* g_strOfxDefaultAppId = "Money";
inline constexpr const char* g_strOfxDefaultAppVersion = "0900";

// ---------------------------------------------------------------------------
// Symbol-store query pieces

inline constexpr const char* g_strSymTable = "sym_table";
inline constexpr const char* g_strInactiveSymTable = "inactive_sym_table";
inline constexpr const char* g_strTransAcctIdColumn = " trans_table.acct_id ";
inline constexpr const char* g_strCountTransColumn = ", COUNT(trans_table.trans_id ) 'count_trans_table' ";

// The symbol-record fields that the security dialog's symbol update copies,
// in this order.
inline constexpr int kSymbolUpdateFields[4] = {0, 22, 12, 2};

// ---------------------------------------------------------------------------
// Control events (the named messages of the list and combo controls)

enum class ControlEvent {
  XComboListVkReturn,
  XComboListVkEscape,
  XComboListKeyDown,
  XComboListLButtonUp,
  XListCtrlComboSelection,
  XListCtrlCheckboxClicked,
};
inline constexpr int kControlEventCount = 6;
// The event's registered name, e.g. "WM_XCOMBOLIST_VK_RETURN".
const char* ControlEventName(ControlEvent event);

// ---------------------------------------------------------------------------
// Names of the screen models' operations. Each screen model points at the
// name of the operation it runs; every screen has its own set of objects.

namespace AccountsScreenOps {
inline const std::string refresh = "refresh";
inline const std::string refreshAll = "refreshAll";
inline const std::string processDelete = "processDelete";
inline const std::string processSelChange = "processSelChange";
inline const std::string processPrint = "processPrint";
inline const std::string processPreparePrint = "processPreparePrint";
inline const std::string processActivatePage = "processActivatePage";
inline const std::string processDeactivatePage = "processDeactivatePage";
inline const std::string processFileLoaded = "processFileLoaded";
inline const std::string processFileSave = "processFileSave";
}  // namespace AccountsScreenOps

namespace PerformanceScreenOps {
inline const std::string refresh = "refresh";
inline const std::string refreshAll = "refreshAll";
inline const std::string refreshUnrealized = "refreshUnrealized";
inline const std::string refreshAccounts = "refreshAccounts";
inline const std::string processSelChange = "processSelChange";
inline const std::string processActivatePage = "processActivatePage";
inline const std::string processDeactivatePage = "processDeactivatePage";
inline const std::string processSelChangeAccounts = "processSelChangeAccounts";
inline const std::string processSelChangeSecurityType = "processSelChangeSecurityType";
inline const std::string processSelChangeSecurities = "processSelChangeSecurities";
inline const std::string processFileLoaded = "processFileLoaded";
inline const std::string processFileSave = "processFileSave";
inline const std::string processPrint = "processPrint";
inline const std::string processPreparePrint = "processPreparePrint";
inline const std::string processDelete = "processDelete";
}  // namespace PerformanceScreenOps

namespace ReportsScreenOps {
inline const std::string refresh = "refresh";
inline const std::string refreshAll = "refreshAll";
inline const std::string processPreparePrint = "processPreparePrint";
inline const std::string preparePrintSchD = "preparePrintSchD";
inline const std::string preparePrintM2M = "preparePrintM2M";
inline const std::string preparePrintGroupsReport = "preparePrintGroupsReport";
inline const std::string preparePrintWashSales = "preparePrintWashSales";
inline const std::string preparePrintContracts = "preparePrintContracts";
inline const std::string processPrint = "processPrint";
inline const std::string processPrintSchD = "processPrintSchD";
inline const std::string processPrintGroupsReport = "processPrintGroupsReport";
inline const std::string processPrintWashSales = "processPrintWashSales";
inline const std::string processPrintContracts = "processPrintContracts";
inline const std::string processCheck = "processCheck";
inline const std::string processSelChange = "processSelChange";
inline const std::string processSelChangeGrouped = "processSelChangeGrouped";
inline const std::string processSelChangeAccounts = "processSelChangeAccounts";
inline const std::string processSelChangeMode = "processSelChangeMode";
inline const std::string processSelChangeRangeType = "processSelChangeRangeType";
inline const std::string processSelChangeYear = "processSelChangeYear";
inline const std::string processSelChangePeriod = "processSelChangePeriod";
inline const std::string processDateTimeChangeFrom = "processDateTimeChangeFrom";
inline const std::string processDateTimeChangeTo = "processDateTimeChangeTo";
inline const std::string processSelChangeView = "processSelChangeView";
inline const std::string processUpdateReportPref = "processUpdateReportPref";
inline const std::string processActivatePage = "processActivatePage";
inline const std::string processDeactivatePage = "processDeactivatePage";
inline const std::string processFileLoaded = "processFileLoaded";
inline const std::string processFileSave = "processFileSave";
inline const std::string refreshAccounts = "refreshAccounts";
inline const std::string refreshSchedD = "refreshSchedD";
inline const std::string refreshGrouping = "refreshGrouping";
inline const std::string refreshGroupDetails = "refreshGroupDetails";
inline const std::string refreshM2M = "refreshM2M";
inline const std::string refreshWashSales = "refreshWashSales";
inline const std::string refreshContracts = "refreshContracts";
inline const std::string refreshReportsMap = "refreshReportsMap";
}  // namespace ReportsScreenOps

namespace ManualLotsScreenOps {
inline const std::string refreshAll = "refreshAll";
inline const std::string refresh = "refresh";
inline const std::string refreshChangeGrpingView = "refreshChangeGrpingView";
inline const std::string refreshOtherGrpingViews = "refreshOtherGrpingViews";
inline const std::string processFileLoaded = "processFileLoaded";
inline const std::string processActivatePage = "processActivatePage";
inline const std::string processDeactivatePage = "processDeactivatePage";
inline const std::string processSelChange = "processSelChange";
inline const std::string processSelChangeGrouped = "processSelChangeGrouped";
inline const std::string processSelChangeOpen = "processSelChangeOpen";
inline const std::string processSelChangeClose = "processSelChangeClose";
inline const std::string processSelChangeShowGroupedType = "processSelChangeShowGroupedType";
inline const std::string processFocusChange = "processFocusChange";
inline const std::string processGroup = "processGroup";
inline const std::string processUngroup = "processUngroup";
inline const std::string processClear = "processClear";
inline const std::string processSelChangeAccounts = "processSelChangeAccounts";
inline const std::string processSelChangeSecurityType = "processSelChangeSecurityType";
inline const std::string processSelChangeSecurities = "processSelChangeSecurities";
inline const std::string processFileSave = "processFileSave";
inline const std::string processSelChangeMode = "processSelChangeMode";
inline const std::string processSelChangeView = "processSelChangeView";
inline const std::string processSelChangeRangeType = "processSelChangeRangeType";
inline const std::string processDateTimeChangeFrom = "processDateTimeChangeFrom";
inline const std::string processDateTimeChangeTo = "processDateTimeChangeTo";
inline const std::string processSelChangeYear = "processSelChangeYear";
inline const std::string processSelChangePeriod = "processSelChangePeriod";
inline const std::string processDelete = "processDelete";
inline const std::string refreshAccounts = "refreshAccounts";
inline const std::string refreshButtons = "refreshButtons";
inline const std::string refreshStatus = "refreshStatus";
inline const std::string refreshGroupDetails = "refreshGroupDetails";
inline const std::string refreshGrouped = "refreshGrouped";
inline const std::string disableTrans = "disableTrans";
inline const std::string checkFilled = "checkFilled";
inline const std::string processPrint = "processPrint";
inline const std::string processPreparePrint = "processPreparePrint";
inline const std::string getHeldType = "getHeldType";
inline const std::string processSelChangeShowUngroupClose = "processSelChangeShowUngroupClose";
inline const std::string processSelChangeShowUngroupOpen = "processSelChangeShowUngroupOpen";
inline const std::string processLock = "processLock";
inline const std::string processUnlock = "processUnlock";
}  // namespace ManualLotsScreenOps

namespace TransactionsScreenOps {
inline const std::string refresh = "refresh";
inline const std::string refreshAll = "refreshAll";
inline const std::string refreshAccounts = "refreshAccounts";
inline const std::string processSelChange = "processSelChange";
inline const std::string processDelete = "processDelete";
inline const std::string processPrint = "processPrint";
inline const std::string processPreparePrint = "processPreparePrint";
inline const std::string processSelChangeSecurityType = "processSelChangeSecurityType";
inline const std::string processSelChangeAccounts = "processSelChangeAccounts";
inline const std::string processSelChangeFilters = "processSelChangeFilters";
inline const std::string processActivatePage = "processActivatePage";
inline const std::string processDeactivatePage = "processDeactivatePage";
inline const std::string processFileLoaded = "processFileLoaded";
inline const std::string processFileSave = "processFileSave";
inline const std::string processUpdateTime = "processUpdateTime";
}  // namespace TransactionsScreenOps

// ---------------------------------------------------------------------------
// Start-up registration

// The class names of the two archive classes registered at start-up.
inline constexpr const char* g_strPageDataClass = "HPageData";
inline constexpr const char* g_strTaxGroupClass = "HTaxGroup";

// One archive class: its description and its factory.
struct ArchiveClassEntry {
  HClassInfoGetter classInfo = nullptr;
  HClassFactoryFunc factory = nullptr;
};

// The archive classes of the program. They live above the core (the screens'
// page data and the tax model's groups), so the start-up code hands them in:
//   InitializeProgramGlobals({{&HPageData::ClassInfo, &HPageData::Create},
//                             {&HTaxGroup::ClassInfo, &HTaxGroup::Create}});
struct ProgramArchiveClasses {
  ArchiveClassEntry pageData;  // "HPageData"
  ArchiveClassEntry taxGroup;  // "HTaxGroup"
};

// Performs the start-up registrations in their fixed order: the 48 named
// enumerations (a type name registered before keeps its first registration),
// the description of "ISerializable", then the description and factory of
// "HPageData" and of "HTaxGroup". A class whose factory is registered already
// keeps it. True when afterwards every enumeration answers and both classes
// are registered under their names; false when a class entry is missing or
// describes a class of another name (that class is then not registered).
// Call it on the start-up thread before other threads exist; calling it again
// is harmless.
bool InitializeProgramGlobals(const ProgramArchiveClasses& classes);

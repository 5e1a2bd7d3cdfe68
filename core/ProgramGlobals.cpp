/*
 * Holds program-wide state and defaults: locks, client preference defaults, folder paths, setting
 * defaults and the start-up registration of enumerations and archive classes. A preference default
 * comes from a fixed table, except that three keys can be completed once at run time, and the
 * completed value then wins. InitializeProgramGlobals registers the enumerations and two archive
 * classes and reports whether all of them are known afterwards. The locks are only defined here;
 * no function in this file takes them.
 */
#include "core/ProgramGlobals.h"

#include "ledgerbase/DBSeedRows.h"

#include <cstring>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/FileUtil.h"
#include "ledgerbase/HEnum.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"

HCriticalSection SymbolRecordsLock;
HCriticalSection PortTableLock;
HCriticalSection CorpEventInsertLock;
HCriticalSection GroupIdLock;
HCriticalSection TransStoreLock;

// Row order matters: FindClientPrefDefault takes key k from row k - 1 without comparing the key
// stored there. A row inserted or moved out of order would hand its neighbours' values to the
// wrong keys.
const ClientPrefDefault g_ClientPrefDefaults[41] = {
    {ClientPrefGroupMethod, "group_method", "fifo"},
    {ClientPrefDateAcquire, "date_acq", "true"},
    {ClientPrefWashSale, "wash_sale", "false"},
    {ClientPrefURLTransChart, "url_trans_chart", QM_DEFAULT_CHART_URL},
    {ClientPrefURLTransResearch, "url_trans_research", QM_DEFAULT_RESEARCH_URL},
    {ClientPrefURLResearchPage, "url_research_page", ""},
    {ClientPrefAutoFifo, "auto_fifo", "true"},
    {ClientPrefScreensPrecision, "screens_precision", "2"},
    {ClientPrefExportsPrecision, "exports_precsion", "6"},
    {ClientPrefDefaultPrecision, "default_precsion", "6"},
    {ClientPrefPrecisionType, "precsion_type", "false"},
    {ClientPrefCorpEvents, "allow_corp_events", "false"},
    {ClientPrefRangeType, "range_type", "1"},
    {ClientPrefPerf1stCol, "perf_1st_col", "0"},
    {ClientPrefPerf2ndCol, "perf_2nd_col", "1"},
    {ClientPrefPerf1stSort, "perf_1st_sort", "0"},
    {ClientPrefPerf2ndSort, "perf_2nd_sort", "0"},
    {ClientPrefTrans1stCol, "trans_1st_col", "1"},
    {ClientPrefTrans2ndCol, "trans_2nd_col", "2"},
    {ClientPrefTrans1stSort, "trans_1st_sort", "0"},
    {ClientPrefTrans2ndSort, "trans_2nd_sort", "0"},
    {ClientPrefGroup1stCol, "group_1st_col", "1"},
    {ClientPrefGroup2ndCol, "group_2nd_col", "2"},
    {ClientPrefGroup1stSort, "group_1st_sort", "0"},
    {ClientPrefGroup2ndSort, "group_2nd_sort", "0"},
    {ClientPrefShowDupTrans, "show_dup_trans", "true"},
    {27, "trade_sequence", "time"},
    {ClientPrefLastScreen, "last_screen", "0"},
    {ClientPrefLastView, "last_view", "0"},
    {ClientPrefLastMode, "last_mode", "0"},
    {ClientPrefLastAccount, "last_account", "-1"},
    {ClientPrefLastYear, "last_year", "10"},
    {ClientPrefLastPeriod, "last_period", "0"},
    {ClientPrefLastDateFrom, "last_date_from", ""},
    {ClientPrefLastDateTo, "last_date_to", ""},
    {ClientPrefWashLotInterval, "wash_lot_interval", "00:00:00"},
    {ClientPrefPerfTotalMode, "performance_total_mode", "grouped"},
    {ClientPrefAcquiredDatePref, "acquired_date_preference", "1"},
    {39, "show_updateprice_screen", "1"},
    {40, "update_price_timer", "60"},
    {41, "auto_expire_options", "true"},
};

namespace {

// The completed defaults of keys 6, 34 and 35; empty until completed.
std::string g_completedResearchPage;
std::string g_completedDateFrom;
std::string g_completedDateTo;

// Gives the storage itself, so that one caller can read it and the other fill it. Null marks a key
// whose default cannot be completed.
std::string* CompletedClientPrefDefault(int key) {
  switch (key) {
    case ClientPrefURLResearchPage:
      return &g_completedResearchPage;
    case ClientPrefLastDateFrom:
      return &g_completedDateFrom;
    case ClientPrefLastDateTo:
      return &g_completedDateTo;
  }
  return nullptr;
}

}  // namespace

// The range check keeps the table index valid; a key outside it gives null. A pointer to a
// completed value stays good, since that string is not changed again once filled.
const char* FindClientPrefDefault(int key) {
  if (key < 1 || key > static_cast<int>(kClientPrefDefaultCount)) return nullptr;
  if (const std::string* completed = CompletedClientPrefDefault(key); completed && !completed->empty())
    return completed->c_str();
  // The table holds keys 1 to 41 in order.
  return g_ClientPrefDefaults[key - 1].value;
}

// The first non-empty value stays. A later call for the same key still returns true but leaves the
// stored value alone, so true means the key has a completed default, not that this value was
// taken.
bool CompleteClientPrefDefault(int key, const std::string& value) {
  std::string* completed = CompletedClientPrefDefault(key);
  if (!completed || value.empty()) return false;
  if (completed->empty()) *completed = value;
  return true;
}

std::string GetDataPassphrase() {
  // An empty setting would open nothing that was ever written; it counts as
  // not set.
  std::string value =
      platform::SettingsStore::Instance().GetString(g_strSettingsSection, g_strDataPassphraseKey, "");
  return value.empty() ? std::string(g_strDataPassphrase) : value;
}

std::string GetDataFolderPath() {
  return platform::NativePath(GetProgramFolder() + "\\" + g_strDataFolder);
}

// No separator is added here, unlike in GetDataFolderPath: the two strings are joined exactly as
// they are.
std::string GetLogFolderPath() { return platform::NativePath(GetProgramFolder() + g_strLogFolder); }

// An unknown key gives an empty text, which none of the keys listed here has as its default.
std::string GetAppSettingDefault(const std::string& key) {
  if (key == g_strSettingStartupTip) return "1";
  if (key == g_strSettingLastScreen) return "0";
  if (key == g_strSettingBackup) return platform::NativePath(GetProgramFolder() + "\\Backup");
  if (key == g_strSettingRestore) return platform::NativePath(GetProgramFolder() + "\\Restore");
  if (key == g_strSettingAskFileAssociation) return std::to_string(kDefaultFileAssociation);
  return "";
}

// The setting packs one state of 0 to 3 per file type, two bits each, lowest bits first in the
// order of kTypes. A setting of 36 (binary 100100) gives 0 for EXT_QMQIF, 1 for EXT_QMQFX and 2
// for EXT_QMOFX. Reordering kTypes would change the meaning of settings already stored. A type not
// listed gives -1, which no state can equal.
int FileAssociationState(long setting, int fileExt) {
  static constexpr int kTypes[] = {EXT_QMQIF, EXT_QMQFX, EXT_QMOFX, EXT_QIF, EXT_QFX, EXT_OFX};
  for (int i = 0; i < 6; ++i) {
    if (kTypes[i] == fileExt) return static_cast<int>((static_cast<unsigned long>(setting) >> (2 * i)) & 3u);
  }
  return -1;
}

const char* ControlEventName(ControlEvent event) {
  switch (event) {
    case ControlEvent::XComboListVkReturn:
      return "WM_XCOMBOLIST_VK_RETURN";
    case ControlEvent::XComboListVkEscape:
      return "WM_XCOMBOLIST_VK_ESCAPE";
    case ControlEvent::XComboListKeyDown:
      return "WM_XCOMBOLIST_KEYDOWN";
    case ControlEvent::XComboListLButtonUp:
      return "WM_XCOMBOLIST_LBUTTONUP";
    case ControlEvent::XListCtrlComboSelection:
      return "WM_XLISTCTRL_COMBO_SELECTION";
    case ControlEvent::XListCtrlCheckboxClicked:
      return "WM_XLISTCTRL_CHECKBOX_CLICKED";
  }
  // A value outside the enumeration gets an empty name rather than null.
  return "";
}

namespace {

// Makes the class's description and registers its factory under the expected
// name. A factory registered before stays. True when the name has a factory
// afterwards.
bool RegisterArchiveClass(const ArchiveClassEntry& entry, const char* name) {
  if (!entry.classInfo || !entry.factory) return false;
  const HClassInfo& info = entry.classInfo();
  // A class that describes itself under another name is refused before its factory is registered,
  // so the expected name is not tied to the wrong class.
  if (info.GetName() != name) return false;
  HClassFactory::Register(name, entry.factory);
  // Asks the registry itself, so a factory registered earlier counts as success too.
  return HClassFactory::IsRegistered(HClassIdOfName(name));
}

}  // namespace

// A failure does not stop the sequence: the remaining steps still run, and the result is false if
// any one failed. The enumerations must be registered before the loop, which checks that each
// listed name is known.
bool InitializeProgramGlobals(const ProgramArchiveClasses& classes) {
  RegisterEnumerations();
  bool ok = true;
  for (const std::string& name : EnumerationTypeNames()) {
    if (!HEnum::IsEnum(name)) ok = false;
  }
  ISerializable::ClassInfo();
  if (!RegisterArchiveClass(classes.pageData, g_strPageDataClass)) ok = false;
  if (!RegisterArchiveClass(classes.taxGroup, g_strTaxGroupClass)) ok = false;
  return ok;
}

/*
 * Connects the enumeration builders to the HEnum registry through one constant table of type names
 * and factory functions. RegisterEnumerations walks the table and creates the objects, whose maps
 * are filled by Fill; EnumerationTypeNames reads the same table, so both follow one order. An
 * enumeration missing from the table is neither registered nor listed.
 */
#include "core/Enumerations.h"

// Rows are applied in table order, which decides the winner when keys repeat. If two rows had the
// same value but different names, both names would find the value, while the value would show only
// the later display text.
void HEnumBuilder::Fill(const HEnumRow* rows, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const HEnumRow& row = rows[i];
    m_mapNames[row.name] = row.value;
    m_mapFriendly[row.value] = row.friendly;
    m_mapFriendlyRev[row.friendly] = row.value;
  }
}

namespace {

// Gives every builder the same function signature, so its address fits in the table; the new
// object belongs to the caller.
template <class T>
HEnum* Make() {
  return new T();
}

struct Registration {
  const char* typeName;
  // A function rather than an object, so nothing is built until RegisterEnumerations calls it.
  HEnum* (*make)();
};

// The start-up registration order.
const Registration kRegistrations[] = {
    {"SyncType", &Make<EnumSyncType>},
    {"HeldType", &Make<EnumHeldType>},
    {"PeriodType", &Make<EnumPeriodType>},
    {"CurrencyType", &Make<EnumCurrencyType>},
    {"ReportMethod", &Make<EnumReportMethod>},
    {"CorpEventType", &Make<EnumCorpEventType>},
    {"TransType", &Make<EnumTransType>},
    {"TransAction", &Make<EnumTransAction>},
    {"TransPos", &Make<EnumTransPos>},
    {"SecurityTypeGroup", &Make<EnumSecurityTypeGroup>},
    {"SecurityType", &Make<EnumSecurityType>},
    {"ReconStatus", &Make<EnumReconStatus>},
    {"TransActionRecon1099", &Make<EnumTransActionRecon1099>},
    {"SyncMethod", &Make<EnumSyncMethod>},
    {"ModeType", &Make<EnumModeType>},
    {"RangeType", &Make<EnumRangeType>},
    {"RangeTypeChart", &Make<EnumRangeTypeChart>},
    {"PeriodValue", &Make<EnumPeriodValue>},
    {"Year", &Make<EnumYear>},
    {"TransViewType", &Make<EnumTransViewType>},
    {"GroupsViewType", &Make<EnumGroupsViewType>},
    {"PerfViewType", &Make<EnumPerfViewType>},
    {"ReportsViewType", &Make<EnumReportsViewType>},
    {"DivPayType", &Make<EnumDivPayType>},
    {"EventType", &Make<EnumEventType>},
    {"UngroupedView", &Make<EnumUngroupedView>},
    {"GroupedView", &Make<EnumGroupedView>},
    {"OfxVersion", &Make<EnumOfxVersion>},
    {"ClientPref", &Make<EnumClientPref>},
    {"GroupType", &Make<EnumGroupType>},
    {"UserType", &Make<EnumUserType>},
    {"GroupLockStatus", &Make<EnumGroupLockStatus>},
    {"SortType", &Make<EnumSortType>},
    {"TransListCol", &Make<EnumTransListCol>},
    {"PerfListCol", &Make<EnumPerfListCol>},
    {"GroupListCol", &Make<EnumGroupListCol>},
    {"FieldSeparator", &Make<EnumFieldSeparator>},
    {"InvestorTypes", &Make<EnumInvestorTypes>},
    {"PosState", &Make<EnumPosState>},
    {"DialogType", &Make<EnumDialogType>},
    {"DateAcquiredPref", &Make<EnumDateAcquiredPref>},
    {"TransSearchFields", &Make<EnumTransSearchFields>},
    {"DFProviderTypes", &Make<EnumDFProviderTypes>},
    {"QM_FILE_EXT", &Make<EnumQM_FILE_EXT>},
    {"FractMgmtType", &Make<EnumFractMgmtType>},
    {"GroupMethod", &Make<EnumGroupMethod>},
    {"TransLockStatus", &Make<EnumTransLockStatus>},
    {"SymExpCol", &Make<EnumSymExpCol>},
};

}  // namespace

// Each call builds a fresh object for every row before AddEnum decides whether the name is taken.
void RegisterEnumerations() {
  for (const Registration& r : kRegistrations) HEnum::AddEnum(r.typeName, r.make());
}

const std::vector<std::string>& EnumerationTypeNames() {
  // Built once, on the first call, from the table and not from the registry, so the names are
  // available even before RegisterEnumerations has run.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const Registration& r : kRegistrations) list.emplace_back(r.typeName);
    return list;
  }();
  return names;
}

#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "ledgerbase/HEnum.h"

// The program's 48 named enumerations. Each builder class fills an HEnum
// from its row table; RegisterEnumerations hands one object of each to the
// registry under its type name.

// One row of an enumeration: value, value name and display text.
struct HEnumRow {
  int value;
  const char* name;
  const char* friendly;
};

// Base of the builders: fills the three maps row by row. Each insertion
// replaces an existing entry with the same key, so where two rows share a
// display text the lookup by text ends with the row built later.
class HEnumBuilder : public HEnum {
 protected:
  void Fill(const HEnumRow* rows, std::size_t count);
  template <std::size_t N>
  void Fill(const HEnumRow (&rows)[N]) {
    Fill(rows, N);
  }
};

// Trades, securities, accounts, groups and tax.
class EnumSyncType : public HEnumBuilder {
 public:
  EnumSyncType();
};
class EnumSyncMethod : public HEnumBuilder {
 public:
  EnumSyncMethod();
};
class EnumGroupMethod : public HEnumBuilder {
 public:
  EnumGroupMethod();
};
class EnumOfxVersion : public HEnumBuilder {
 public:
  EnumOfxVersion();
};
class EnumCurrencyType : public HEnumBuilder {
 public:
  EnumCurrencyType();
};
class EnumUserType : public HEnumBuilder {
 public:
  EnumUserType();
};
class EnumSecurityType : public HEnumBuilder {
 public:
  EnumSecurityType();
};
class EnumSecurityTypeGroup : public HEnumBuilder {
 public:
  EnumSecurityTypeGroup();
};
class EnumDivPayType : public HEnumBuilder {
 public:
  EnumDivPayType();
};
class EnumPosState : public HEnumBuilder {
 public:
  EnumPosState();
};
class EnumTransAction : public HEnumBuilder {
 public:
  EnumTransAction();
};
class EnumTransType : public HEnumBuilder {
 public:
  EnumTransType();
};
class EnumTransPos : public HEnumBuilder {
 public:
  EnumTransPos();
};
class EnumReconStatus : public HEnumBuilder {
 public:
  EnumReconStatus();
};
class EnumTransLockStatus : public HEnumBuilder {
 public:
  EnumTransLockStatus();
};
class EnumTransActionRecon1099 : public HEnumBuilder {
 public:
  EnumTransActionRecon1099();
};
class EnumCorpEventType : public HEnumBuilder {
 public:
  EnumCorpEventType();
};
class EnumFractMgmtType : public HEnumBuilder {
 public:
  EnumFractMgmtType();
};
class EnumEventType : public HEnumBuilder {
 public:
  EnumEventType();
};
class EnumGroupType : public HEnumBuilder {
 public:
  EnumGroupType();
};
class EnumGroupLockStatus : public HEnumBuilder {
 public:
  EnumGroupLockStatus();
};
class EnumHeldType : public HEnumBuilder {
 public:
  EnumHeldType();
};
class EnumPeriodType : public HEnumBuilder {
 public:
  EnumPeriodType();
};
class EnumReportMethod : public HEnumBuilder {
 public:
  EnumReportMethod();
};
class EnumInvestorTypes : public HEnumBuilder {
 public:
  EnumInvestorTypes();
};

// Screens, preferences and options.
class EnumRangeType : public HEnumBuilder {
 public:
  EnumRangeType();
};
class EnumRangeTypeChart : public HEnumBuilder {
 public:
  EnumRangeTypeChart();
};
class EnumPeriodValue : public HEnumBuilder {
 public:
  EnumPeriodValue();
};
class EnumYear : public HEnumBuilder {
 public:
  EnumYear();
};
class EnumModeType : public HEnumBuilder {
 public:
  EnumModeType();
};
class EnumTransViewType : public HEnumBuilder {
 public:
  EnumTransViewType();
};
class EnumGroupsViewType : public HEnumBuilder {
 public:
  EnumGroupsViewType();
};
class EnumUngroupedView : public HEnumBuilder {
 public:
  EnumUngroupedView();
};
class EnumGroupedView : public HEnumBuilder {
 public:
  EnumGroupedView();
};
class EnumPerfViewType : public HEnumBuilder {
 public:
  EnumPerfViewType();
};
class EnumReportsViewType : public HEnumBuilder {
 public:
  EnumReportsViewType();
};
class EnumTransSearchFields : public HEnumBuilder {
 public:
  EnumTransSearchFields();
};
class EnumDialogType : public HEnumBuilder {
 public:
  EnumDialogType();
};
class EnumClientPref : public HEnumBuilder {
 public:
  EnumClientPref();
};
class EnumSortType : public HEnumBuilder {
 public:
  EnumSortType();
};
class EnumTransListCol : public HEnumBuilder {
 public:
  EnumTransListCol();
};
class EnumPerfListCol : public HEnumBuilder {
 public:
  EnumPerfListCol();
};
class EnumGroupListCol : public HEnumBuilder {
 public:
  EnumGroupListCol();
};
class EnumDateAcquiredPref : public HEnumBuilder {
 public:
  EnumDateAcquiredPref();
};
class EnumDFProviderTypes : public HEnumBuilder {
 public:
  EnumDFProviderTypes();
};
class EnumFieldSeparator : public HEnumBuilder {
 public:
  EnumFieldSeparator();
};
class EnumQM_FILE_EXT : public HEnumBuilder {
 public:
  EnumQM_FILE_EXT();
};
class EnumSymExpCol : public HEnumBuilder {
 public:
  EnumSymExpCol();
};

// Builds and registers all 48 enumerations with HEnum::AddEnum, in the fixed
// start-up order. A type name that is registered already keeps its first
// registration (the new object is discarded).
void RegisterEnumerations();

// The 48 type names in registration order.
const std::vector<std::string>& EnumerationTypeNames();

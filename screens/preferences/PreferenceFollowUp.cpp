/*
 * Brings the running program in line with preferences that have just been stored. A snapshot taken
 * before the sheet opens, the group manager's settings and the program-wide flags supply the old
 * values; CarryPreferencesOver compares them with the stored ones, sets the new values, then runs
 * one of five refreshes. The steps go through IPreferenceFollowUp, whose engine-side defaults do
 * nothing when the engine or group manager is not there.
 */
#include "screens/preferences/PreferenceFollowUp.h"

#include "core/EnumTypes.h"
#include "model/accounts/CClientPreferences.h"
#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupManager.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/StoredChangeFollowUp.h"

namespace {
constexpr int kPrefTradeSequence = 27;
constexpr int kTransactionsView = 127;
constexpr int kPerformanceView = 130;
constexpr int kGroupsView = 129;
}  // namespace

// Must run before the sheet stores anything: CarryPreferencesOver finds changes only by comparing
// these values with later ones.
PreferenceSnapshot PreferenceSnapshot::Take(const CClientPreferences& prefs) {
  PreferenceSnapshot s;
  s.screensPrecision = prefs.GetInt(ClientPrefScreensPrecision);
  s.precisionType = prefs.GetBool(ClientPrefPrecisionType);
  s.acquiredDatePref = prefs.GetInt(ClientPrefAcquiredDatePref);
  s.allowCorpEvents = prefs.GetBool(ClientPrefCorpEvents);
  return s;
}

void IPreferenceFollowUp::ApplyAllCorporateActions() {
  if (CorpActionEngine* engine = CorpActionEngine::Instance()) engine->ApplyAll();
}

void IPreferenceFollowUp::ReloadAndRegroup() {
  if (HGroupManager* groups = GetGroupManager()) groups->ReloadAndRegroup();
}

// The leading :: picks the free function; without it the method would call itself without end.
void IPreferenceFollowUp::NotifyAllPages() { ::NotifyAllPages(); }

bool CarryPreferencesOver(const CClientPreferences& prefs, const PreferenceSnapshot& before,
                          const PreferenceSheetFlags& flags, IPreferenceFollowUp& followUp) {
  const int screens = prefs.GetInt(ClientPrefScreensPrecision);
  const int exports = prefs.GetInt(ClientPrefExportsPrecision);
  const bool precisionType = prefs.GetBool(ClientPrefPrecisionType);
  const bool washSale = prefs.GetBool(ClientPrefWashSale);
  const bool corpEvents = prefs.GetBool(ClientPrefCorpEvents);
  const int acquired = prefs.GetInt(ClientPrefAcquiredDatePref);
  const bool showDuplicates = prefs.GetBool(ClientPrefShowDupTrans);
  const std::string method = prefs.GetString(ClientPrefGroupMethod);
  // Only the hour, minute and second of the interval count.
  const HDateTime interval = ParseWashLotInterval(prefs.GetString(ClientPrefWashLotInterval));

  followUp.ApplyAcquiredDateColumn();
  followUp.NavigateResearchHome();

  HGroupManager* groups = GetGroupManager();
  // This comparison has to come before the assignments below, which overwrite the old values it
  // reads. Without a group manager only the corporate events and show-duplicates choices can ask
  // for a regroup.
  bool regroup = corpEvents != before.allowCorpEvents || showDuplicates != g_bShowDuplicates;
  if (groups)
    regroup = regroup || washSale != groups->GetWashSale() || method != groups->GetGroupMethod() ||
              interval != groups->GetWashLotInterval();

  // Any text other than "time", an empty one included, turns this flag on.
  g_bTradeSequenceNotByTime = prefs.GetString(kPrefTradeSequence) != "time";
  g_nExportsPrecision = exports;
  g_nScreensPrecision = screens;
  g_nDefaultPrecision = prefs.GetInt(ClientPrefDefaultPrecision);
  // The new settings must be in the manager before ReloadAndRegroup runs below, or it would group
  // by the old ones.
  if (groups) {
    groups->SetGroupMethod(method);
    groups->SetWashSale(washSale);
    groups->SetWashLotInterval(interval);
  }
  g_bShowDuplicates = showDuplicates;

  // The preferences are stored: a regroup or refresh that fails after them
  // is told, and the grouping rebuilt on its next use.
  FollowStoredChange("The preferences were stored.", [&] {
    // The branches run from the widest effect to the narrowest and only the first match is taken.
    // Corporate actions are applied before the regroup, and the pages are told last so that they
    // show the finished groups.
    if (regroup) {
      followUp.ApplyAllCorporateActions();
      followUp.ReloadAndRegroup();
      followUp.NotifyAllPages();
    } else if (screens != before.screensPrecision || precisionType != before.precisionType ||
               acquired != before.acquiredDatePref) {
      followUp.NotifyAllPages();
      followUp.NotifyAllPages();
    } else if (flags.reportPrefsChanged) {
      followUp.UpdateReportPreferences();
      followUp.NotifyAllPages();
    } else if (flags.columnOrderChanged) {
      followUp.SyncFromCriteria(kTransactionsView);
      followUp.SyncFromCriteria(kPerformanceView);
      followUp.SyncFromCriteria(kGroupsView);
      followUp.NotifyAllPages();
    } else {
      followUp.NotifyAllPages();
    }
  });
  followUp.ApplyToShownScreen();
  return regroup;
}

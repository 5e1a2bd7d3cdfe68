#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/HDateTime.h"
#include "import/wizard/WizardPage.h"

// The "Change Sync Date Range" dialog: per account the sync method
// (automatic or manual), the stored date range and the number of days per
// request that the sync engine splits its work by.
class SyncSettingsDlg : public WizardPageModel {
 public:
  // Control ids of the date pickers, the combo box, the radios, the slider
  // and the request count.
  enum Control : int {
    kAutoStart = 1156,
    kManualStart = 1157,
    kManualEnd = 1158,
    kAutoEnd = 1159,
    kAccountList = 1153,
    kAutomaticRadio = 1154,
    kManualRadio = 1155,
    kSlider = 1907,
    kRequestCount = 1908,
  };
  enum Method : int { kAutomatic = 0, kManual = 1 };

  static constexpr unsigned int kStrFromAfterTo = 61311;  // "From date should not be greater than To date."
  static const char* const kFromAfterTo;
  static const char* const kDaysPerRequestFailed;  // "Unable to update the days per request."
  // The start shown for an account that has neither a last download nor a
  // stored start.
  static const char* const kDefaultStart;  // "01/01/1995"

  // One date picker: its value, whether it can be edited, and its limits
  // (maximum 0: none).
  struct Picker {
    PackedTime value = 0;
    bool readOnly = true;
    PackedTime minimum = 0;
    PackedTime maximum = 0;
  };

  // The slider: positions 1 to 6 and their days per request.
  static constexpr int kSliderMin = 1;
  static constexpr int kSliderMax = 6;
  static constexpr int kDefaultPosition = 4;
  // Days per request of a position (-1: one request for the whole range);
  // any position outside the table counts as 180.
  static int DaysForPosition(int position);
  // The position that shows a stored value; a value outside the table shows
  // position 4.
  static int PositionForDays(int days);
  // The tick label of a position ("15" .. "365", "Max."); empty outside.
  static std::string TickLabel(int position);
  // The request count's text for a range and a number of days per request.
  static std::string RequestCountText(PackedTime start, PackedTime end, int daysPerRequest);

  SyncSettingsDlg();
  std::string Caption() const override { return "Change Sync Date Range "; }
  int DoModal();

  // ------------------------------------------------ the page
  // Fills the account list (the application's current account preselected,
  // else the first) and loads the selected account; without accounts OK is
  // disabled.
  void OnInitDialog();
  // Selects an account of the list and loads it; false outside the list.
  bool SelectAccount(int index);
  void OnAutomatic();
  void OnManual();
  // Picker changes: a new automatic start, manual start, manual end (taken
  // at 23:59:59); each recounts.
  void SetAutoStart(PackedTime value);
  void SetManualStart(PackedTime value);
  void SetManualEnd(PackedTime value);
  // A picker's drop-down closed: recounts with the stored values.
  void OnCloseUp(int control);
  // The slider released at a position (kept within 1 to 6).
  void SetSliderPosition(int position);
  void OnOK();

  const std::vector<std::pair<int, std::string>>& Accounts() const { return m_accounts; }
  int GetSelection() const { return m_selection; }
  int GetMethod() const { return m_method; }
  // The picker of a control id (kAutoStart .. kAutoEnd).
  const Picker& GetPicker(int control) const;
  int GetSliderPosition() const { return m_sliderPos; }
  const std::string& GetRequestCount() const { return m_requestCount; }
  bool IsOkEnabled() const { return m_okEnabled; }

 private:
  bool FillAccounts();
  void LoadAccount();
  void SetReadOnlyStates();
  void Recount(PackedTime start, PackedTime end);
  Picker& PickerOf(int control);

  std::vector<std::pair<int, std::string>> m_accounts;
  int m_selection = -1;
  int m_method = kAutomatic;
  Picker m_autoStart;
  Picker m_manualStart;
  Picker m_manualEnd;
  Picker m_autoEnd;
  int m_sliderPos = kDefaultPosition;
  std::string m_requestCount;
  bool m_okEnabled = true;
};

#pragma once
#include <string>
#include <vector>

#include "core/HTable.h"
#include "import/wizard/WizardPage.h"
#include "model/transactions/HLotDiscovery.h"

// "Original Lot(s) From Fills Discovery": finds the fills of one order
// (lots), shows them lot by lot, lets the user tick which fills of each lot
// to merge, previews the merged transaction and merges the current lot or
// every lot at once. The lot engine (HLotDiscovery) groups and merges; this
// model drives it and keeps the user's ticks in its lot set, so they survive
// moving between lots until the next Find.
//
// The form shows FillRows() with their ticks (cell FillSelected "1") and
// PreviewRows(), hands clicks in (OnTick, the buttons) and reads the state
// (enabled buttons, hints, the page text) after each.
class CLotDiscoveryDlg : public WizardPageModel {
 public:
  enum Control {
    kFills = 1628,
    kPreview = 1631,
    kFind = 1629,
    kUpdateCurrent = 1702,
    kSelectAll = 1641,
    kUpdateAll = 1642,
    kClose = 1701,
    kFirst = 1634,
    kPrevious = 1635,
    kNext = 1632,
    kLast = 1633,
    kViewResult = 1703,
    kPage = 1644,
    kHintAll = 1645,
    kHintCurrent = 1646,
  };

  static const char* const kCaption;
  static const char* const kFindText;
  static const char* const kViewText;
  static const char* const kNothingFound;
  static const char* const kRefusedCurrent;

  CLotDiscoveryDlg() = default;

  // Sets the dialog up and shows it: IDOK when fills were merged during the
  // run, else IDCANCEL.
  int DoModal();
  void OnInitDialog();
  std::string Caption() const override { return kCaption; }
  static std::string ControlTooltip(int id);

  // The current lot's fill rows (HLotDiscovery's cells) and the preview of
  // its ticked fills merged (none or one row: id, symbol, date, action,
  // quantity, price, commission, fee, amount).
  const std::vector<HRow>& FillRows() const;
  const std::vector<HRow>& PreviewRows() const { return m_preview; }
  int CurrentLot() const { return m_current; }
  int LotCount() const { return static_cast<int>(m_lots.GetGroups().size()); }
  HLotDiscovery& Lots() { return m_lots; }

  // A tick of a row of the fills list changed.
  void OnTick(int row, bool ticked);
  void OnFind();
  void OnViewResult();
  void OnFirst();
  void OnPrevious();
  void OnNext();
  void OnLast();
  void OnSelectAll();
  void OnUpdateCurrent();
  void OnUpdateAll();
  // "Close" and the close box: IDOK when fills were merged, else IDCANCEL.
  void OnClose();

  bool IsEnabled(int id) const;
  bool IsPageShown() const { return m_pageShown; }
  const std::string& PageText() const { return m_pageText; }
  const std::string& Hint(int id) const { return id == kHintAll ? m_hintAll : m_hintCurrent; }
  std::string SelectAllText() const { return m_allSelected ? "Deselect All Lots" : "Select All Lots"; }
  // True while no fill of the current lot is ticked (the "Fill" column's
  // header shows its empty check box).
  bool IsHeaderEmpty() const { return m_headerEmpty; }
  bool IsChanged() const { return m_changed; }

 private:
  void UpdateState();
  void ShowLot(int index);
  std::vector<std::string> TickedIds() const;

  HLotDiscovery m_lots;
  int m_current = -1;
  bool m_allSelected = false;
  bool m_changed = false;
  std::vector<HRow> m_preview;

  bool m_viewEnabled = false;
  bool m_updateCurrentEnabled = false;
  bool m_selectAllEnabled = false;
  bool m_updateAllEnabled = false;
  bool m_pageShown = false;
  bool m_headerEmpty = true;
  std::string m_pageText = "No Page";
  std::string m_hintCurrent, m_hintAll;
};

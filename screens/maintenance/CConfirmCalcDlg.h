#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/HTable.h"
#include "import/wizard/WizardPage.h"

class HRecalcEngine;

// "Recalculate Missing or Inconsistent Data Fields": finds the trades whose
// stored amount does not follow from their quantity, price, commission and
// fees, previews one of them with the chosen field recalculated from the
// others, and rewrites the checked ones. The recalculation engine finds,
// previews and rewrites; the dialog chooses, shows and confirms.
//
// DoModal: IDOK when at least one trade was rewritten (the screens are then
// refreshed and the owning accounts marked changed at Close), else IDCANCEL.
class CConfirmCalcDlg : public WizardPageModel {
 public:
  enum Control {
    kCandidates = 1814,
    kPreview = 1815,
    kAmountRadio = 1816,
    kQuantityRadio = 1822,
    kPriceRadio = 1817,
    kCommissionRadio = 1818,
    kMiscRadio = 1819,
    kFind = 1823,
    kUpdate = 1824,
    kHint = 1825,
    kExplanation = 1826,
    kAlternativeText = 1827,
    kClose = 2,
  };
  // The cells of a candidates row (the list's columns).
  enum Column { kColDummy = 0, kColSelect = 1, kColId = 2, kColSymbol = 4, kColumnCount = 14 };

  static const char* const kCaption;
  static const char* const kHintFind;
  static const char* const kHintUpdate;
  static const char* const kNoneFound;
  static const char* const kNoChange;
  static const char* const kQuestion;

  CConfirmCalcDlg();
  ~CConfirmCalcDlg() override;

  int DoModal();
  void OnInitDialog();

  // Find: the account selection (math errors), then the scan of the chosen
  // account or of all of them; every found row checked.
  void OnFind();
  // The candidates list's selected row (-1: none) and check cells.
  void OnSelect(int row);
  void SetChecked(int row, bool checked);
  // A click on an alternative's radio (0 amount .. 4 misc).
  void OnAlternative(int alternative);
  // Update: the checked trades rewritten after the question.
  void OnUpdate();
  // Close and the close box.
  void OnClose();

  const HTable& Rows() const { return m_Rows; }
  bool IsChecked(int row) const { return row >= 0 && row < static_cast<int>(m_Checked.size()) && m_Checked[row]; }
  int Selected() const { return m_Selected; }
  // The preview row (12 texts from ID to Amount); empty when none.
  const HRow& Preview() const { return m_Preview; }
  int Alternative() const { return m_Alternative; }
  const std::string& Hint() const { return m_Hint; }
  const std::string& AlternativeText() const { return m_AlternativeText; }
  bool IsChanged() const { return m_Changed; }
  const std::set<int>& Rewritten() const { return m_Rewritten; }

  static std::string Explanation();
  // The caption, description and tooltip of an alternative.
  static std::string AlternativeCaption(int alternative);
  static std::string AlternativeDescription(int alternative);
  static int AlternativeRadio(int alternative);
  // The candidates list's headings and widths (the preview shows ID to Amount).
  static const std::vector<std::string>& Headings();
  static int ColumnWidth(int column);
  static bool IsRightAligned(int column);
  // A cell as the lists show it: the money columns (commission, fees, the
  // adjustments and the amount) in dollars and cents, the rest as read.
  static std::string ShownText(int column, const std::string& cell);
  static std::string ControlTooltip(int id);
  std::string Caption() const override { return kCaption; }

  // Called as soon as the candidate rows changed (emptied, found, rewritten
  // ones taken out), before any message or job follows, so that its window
  // shows them and reads no row that has gone.
  std::function<void()> m_RowsChanged;

 private:
  void TellRowsChanged();
  void BuildPreview();

  std::unique_ptr<HRecalcEngine> m_Engine;
  HTable m_Rows;
  std::vector<bool> m_Checked;
  int m_Selected = -1;
  HRow m_Preview;
  int m_Alternative = 0;
  std::string m_Hint;
  std::string m_AlternativeText;
  bool m_Changed = false;
  std::set<int> m_Rewritten;
};

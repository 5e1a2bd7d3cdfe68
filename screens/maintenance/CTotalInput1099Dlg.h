#pragma once
#include <map>
#include <string>
#include <vector>

#include "import/wizard/WizardPage.h"

// The totals printed on the broker's 1099 form for one account, typed in per
// security-type group, for sales ("Gross Proceeds") or for purchases ("Total
// Purchases"). A group ticked as included in the several-types figure counts
// as zero; the one amount of the several-types group takes the place of all
// of them. Update stores every total and flag of the mode at once; Close
// stores nothing.
//
// The form shows the check list (every single group, ticked when included)
// and the amounts list (the groups not included, and the several-types group
// while some group is included), and passes typed amounts and ticks in.
class CTotalInput1099Dlg : public WizardPageModel {
 public:
  enum Control {
    kAmountList = 1747,
    kCheckList = 1781,
    kTotalStatic = 1253,
    kGroupBox = 1792,
    kTotalLabel = 1804,
    kSentenceLabel = 1806,
    kUpdateButton = 1,
    kCloseButton = 2,
  };
  static constexpr double kLimit = 1000000000.0;
  static const char* const kLimitMessage;
  static const char* const kNotANumber;
  static const char* const kNegativeTotal;
  static const char* const kStoreFailed;

  struct Entry {
    double amount = 0;
    bool included = false;
  };
  // A row of the check list: the group and whether it is ticked.
  struct CheckRow {
    int group;
    std::string text;
    bool ticked;
  };
  // A row of the amounts list: the group and the amount's text as typed.
  struct AmountRow {
    int group;
    std::string text;
    std::string amount;
  };

  bool m_BuyMode = false;
  std::string m_AcctIdText;

  std::string Caption() const override;
  // The texts of the mode: group box, total label, the sentence's end and
  // the check column's heading.
  std::string GroupBoxText() const;
  std::string TotalLabelText() const;
  std::string SentenceEndText() const;
  std::string CheckHeading() const;
  static std::string ControlTooltip(int id);
  // The several-types group of the mode (10 sales, 11 buys).
  int SeveralTypesGroup() const { return m_BuyMode ? 11 : 10; }
  // Its name in the amounts list.
  std::string SeveralTypesText() const;

  // IDOK when an Update succeeded, else IDCANCEL.
  int DoModal();
  void OnInitDialog();
  void Load();
  void Fill();

  const std::map<int, Entry>& Groups() const { return m_Groups; }
  const std::vector<CheckRow>& CheckRows() const { return m_CheckRows; }
  const std::vector<AmountRow>& AmountRows() const { return m_AmountRows; }
  const std::string& TotalText() const { return m_TotalText; }
  bool Updated() const { return m_Updated; }

  // A tick of the check list's row, and the header's box for all of them.
  void OnCheck(int row, bool ticked);
  void OnHeaderCheck(bool ticked);
  // An amount typed into a row of the amounts list; the total follows, and
  // the row shows the amount as the list shows amounts (ShownAmount). The
  // amount stays with its group through later ticks until the next load: a
  // group ticked into the several-types figure keeps it (not counted, and
  // the user is told so) and shows it again when its box is cleared.
  void SetAmountText(int row, const std::string& text);
  // An amount typed into the row of the group with that "Security Type"
  // text; ignored when the group has no row.
  void SetAmountTextOf(const std::string& typeText, const std::string& text);
  void OnUpdate();
  void OnClose();
  // Whether a typed character reaches the controls: below 32 and above 127
  // always; otherwise only digits, "." and "-".
  static bool IsCharAllowed(int code);
  // The typed amount: ",", "$" and "%" dropped, empty as 0; false for
  // anything that is not a number.
  static bool ParseAmount(const std::string& text, double& value);
  // A typed amount as the list shows amounts: grouped, with two places or
  // the more that were typed (up to six); a text that Update refuses (no
  // number, below zero, above the limit) as typed.
  static std::string ShownAmount(const std::string& text);

 private:
  // The total text of the listed rows as typed.
  void SumAmounts();
  // Says which typed amounts of the groups, now included, no longer count.
  void TellNotCounted(const std::vector<int>& groups);

  std::map<int, Entry> m_Groups;
  std::map<int, std::string> m_Typed;  // typed amount texts by group since the last load
  std::vector<CheckRow> m_CheckRows;
  std::vector<AmountRow> m_AmountRows;
  std::string m_TotalText = "$0.00";
  bool m_Updated = false;
};

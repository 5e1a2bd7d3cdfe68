#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/HDateTime.h"
#include "import/wizard/WizardPage.h"
#include "model/events/EventTableOptionDeletion.h"

// "Undo Exercise/Assign/Expire Events": takes back, in one run, the option
// exercise, assignment and expiry events of one account or of every account
// of the current client, of one event type or all three, either all of them
// or those dated within a range of whole days. Each event goes with its
// option closing trade and groups, and with the trades the program generated
// for it (its underlying trade, its covering lot), as a deletion of its
// closing trade takes them; an underlying trade the user chose stays
// without the premium, and so does one the event does not say of (recorded
// before that was kept). The closing message names the trades deleted and
// those kept, each under what it is, so that the user can delete a kept one
// the program may have generated. An
// event that cannot be undone (a locked or manual group, a mark-to-market or
// Journal Out event) stays, the others are undone, and the failure is told
// once at the end. The run goes behind the progress window; afterwards the
// dialog closes with OK whatever the outcome, and the caller refreshes.
class CUndoEventDlg : public WizardPageModel {
 public:
  enum Control {
    kAccountCombo = 1810,
    kEventCombo = 1842,
    kAllRadio = 1840,
    kRangeRadio = 1841,
    kFromDate = 1843,
    kToDate = 1844,
    kOkButton = 1,
    kCancelButton = 2,
  };

  static const char* const kCaption;
  static const char* const kGroupText;
  static const char* const kIntroText;
  static const char* const kOrderMessage;
  static const char* const kFailureMessage;
  static const char* const kWorkingText;
  static const char* const kFinishedText;

  CUndoEventDlg() = default;

  std::string Caption() const override { return kCaption; }
  // IDOK after a run (whatever its outcome), IDCANCEL from Cancel.
  int DoModal();

  // ---------------------------------------------------------------- the page
  void OnInitDialog();
  static const std::map<int, std::string>& ToolTips();

  // "All" (-1) and the client's accounts by name; the chosen entry.
  const std::vector<std::pair<int, std::string>>& Accounts() const { return m_Accounts; }
  int AccountIndex() const { return m_AccountIndex; }
  // "All" (-1), then the exercise, assignment and expiry event types.
  const std::vector<std::pair<int, std::string>>& Events() const { return m_Events; }
  int EventIndex() const { return m_EventIndex; }
  bool IsRangeChosen() const { return m_Range; }
  // The date cells are read-only while "All" is chosen.
  bool AreDatesReadOnly() const { return !m_Range; }
  // The days the cells take: 1 January 1900 to the end of today.
  PackedTime MinDate() const;
  PackedTime MaxDate() const;
  // The cells' days; 0 while a cell holds no valid date.
  PackedTime FromDate() const { return m_From; }
  PackedTime ToDate() const { return m_To; }

  // ------------------------------------------------------------ user input
  void OnAccountChange(int index);
  void OnEventChange(int index);
  void OnAllRadio() { m_Range = false; }
  void OnRangeRadio() { m_Range = true; }
  // A cell's day (0: no valid date).
  void SetFromDate(PackedTime day) { m_From = day; }
  void SetToDate(PackedTime day) { m_To = day; }
  // Runs the undo behind the progress window and ends with IDOK; a range
  // without valid dates stops silently, one whose From day lies after its
  // To day is refused with a message.
  void OnOK();

  // The closing message's list of the kept underlying trades that the
  // events did not say the user chose (action, shares, symbol, date and id,
  // each once); empty when there is none. At most kMostKeptNamed are named,
  // then "and N more".
  static std::string KeptTradesText(const std::vector<std::string>& ids);
  // The closing message's account of the trades of the underlying: those the
  // program generated, deleted with their events; those the user chose,
  // kept without the premium; those the events did not say of, kept
  // (KeptTradesText).
  static std::string UndoTradesText(const OptionUndoTrades& trades);
  static constexpr size_t kMostKeptNamed = 20;

 private:
  bool ValidDay(PackedTime day) const;

  std::vector<std::pair<int, std::string>> m_Accounts;
  int m_AccountIndex = -1;
  std::vector<std::pair<int, std::string>> m_Events;
  int m_EventIndex = -1;
  bool m_Range = false;
  PackedTime m_From = 0;
  PackedTime m_To = 0;
};

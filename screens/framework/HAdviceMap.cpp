/*
 * Keeps lists of advice texts by key and gives them out in two ways. GetAdvice browses one list:
 * it moves the shown index and copies it to m_position, from which Step, called after it, tells
 * whether an end was reached. GetCurrentAdvice draws a random text from the welcome list and
 * leaves the browsing state alone. The constructor fills the lists, and callers of Instance share
 * one object and so one browsing place.
 */
#include "screens/framework/HAdviceMap.h"

#include <ctime>

#include "core/AppState.h"

// Built at the first call and never deleted, so code that runs during the program's shutdown can
// still use it.
HAdviceMap& HAdviceMap::Instance() {
  static HAdviceMap* map = new HAdviceMap();
  return *map;
}

// The seed is the clock in seconds, so two starts within one second draw the same sequence of
// tips. The texts have to be loaded here, as no lookup loads them on demand.
HAdviceMap::HAdviceMap() : m_random(static_cast<unsigned>(std::time(nullptr))) { LoadTexts(); }

// Moves first, then reads. With key 137 (five texts) at index 3, kNext moves to 4 and returns the
// last text; another kNext stays at 4 and returns it again, since the ends do not wrap.
std::string HAdviceMap::GetAdvice(bool reset, int key, int direction) {
  if (reset) m_position = 0;
  if (direction == kStart) m_shownIndex = 0;
  // One index serves whichever list is being browsed, so coming back to an earlier key does not
  // restore its old place.
  if (key != m_lastKey) {
    m_lastKey = key;
    m_shownIndex = 0;
  }
  // find does not add a list for an unknown key, as a subscript would. Step does use a subscript,
  // so a list can exist and be empty, hence the second test.
  auto it = m_texts.find(key);
  if (it == m_texts.end() || it->second.empty()) {
    m_position = m_shownIndex;
    return NoAdviceText();
  }
  const int count = static_cast<int>(it->second.size());
  if (direction == kNext && m_shownIndex + 1 < count) ++m_shownIndex;
  if (direction == kPrevious && m_shownIndex > 0) --m_shownIndex;
  if (m_shownIndex >= count) m_shownIndex = count - 1;
  // Leaves the zero-based place for Step to add 1 to. Writing it afresh here also undoes the
  // increment of the previous Step.
  m_position = m_shownIndex;
  return it->second[static_cast<size_t>(m_shownIndex)];
}

// Judges the place of the text that GetAdvice just returned, so it takes the same key and
// direction and runs once per GetAdvice; a second call would count one place further. With five
// texts, index 4 reached by kNext becomes place 5 and gives kAtLast, and index 0 reached by
// kPrevious becomes 1 and gives kAtFirst. Index 2 becomes 3 and leaves status untouched, so the
// caller sets it beforehand.
void HAdviceMap::Step(int key, int& status, int direction) {
  const int count = static_cast<int>(m_texts[key].size());
  ++m_position;
  // Tested before the single-text case, so a list of one text gives kAtLast for kNext, not
  // kSingle.
  if (direction == kNext && m_position == count) {
    status = kAtLast;
    return;
  }
  if (direction == kPrevious && m_position == 1) {
    status = kAtFirst;
    return;
  }
  // Both comparisons hold together only when the list has exactly one text.
  if (direction == kOpened && m_position == count && m_position == 1) {
    status = kSingle;
    return;
  }
  if (count == 0) status = kSingle;
}

// Changes neither the shown index nor m_position, so a welcome tip can be fetched in the middle of
// browsing. An index out of range gets the same answer as an unknown key.
std::string HAdviceMap::GetAdviceAt(int key, int index) const {
  auto it = m_texts.find(key);
  if (it == m_texts.end() || index < 0 || static_cast<size_t>(index) >= it->second.size()) return NoAdviceText();
  return it->second[static_cast<size_t>(index)];
}

// Every call draws anew, so a caller that needs the same tip again has to keep the text. An index
// of -1 means that the welcome list is empty.
std::string HAdviceMap::GetCurrentAdvice() {
  const int index = PickRandomIndex();
  return index < 0 ? NoAdviceText() : GetAdviceAt(kWelcomeKey, index);
}

// Draws until the index differs from the one before, so no tip comes twice running. With eight
// tips and 3 drawn last, another 3 is thrown away and the other seven stay equally likely.
int HAdviceMap::PickRandomIndex() {
  const int count = GetCount(kWelcomeKey);
  if (count <= 0) return -1;
  // With a single text the loop below would never end once 0 had been drawn, as there is no other
  // index to draw.
  if (count == 1) return m_previousPick = 0;
  std::uniform_int_distribution<int> pick(0, count - 1);
  int index;
  do {
    index = pick(m_random);
  } while (index == m_previousPick);
  m_previousPick = index;
  return index;
}

// Gives 0 for an unknown key as well as for an empty list, which lets PickRandomIndex stop before
// it sets up a range without values.
int HAdviceMap::GetCount(int key) const {
  auto it = m_texts.find(key);
  return it == m_texts.end() ? 0 : static_cast<int>(it->second.size());
}

// The order within a list matters twice: GetAdvice browses in it, and the welcome list picks its
// eight tips by their place in lists 126, 127 and 137. A text inserted before a picked one changes
// the tip, and one removed from 127 or 137 leaves texts[127][8] or texts[137][4] past the end, so
// new texts belong at the end of a list.
void HAdviceMap::LoadTexts() {
  // The welcome list has to be filled last: it copies strings from the lists above it, and before
  // those are filled the subscripts would reach into empty lists.
  auto& texts = m_texts;
  // Key 61345.
  texts[61345] = {
      std::string("Welcome to Quillmark Pro, an essential tool for Active Investors who value insight, control and cost saving reconciliation.\n\nPlease create one or more accounts."),
      std::string("The selected account appears in the upper left area of the screen. You can Add, Modify or Delete accounts at any time.\n\nWould you like to create another account?"),
      std::string("This account is Sync enabled.  You can update transaction history at any time by selecting Sync.\n\nWould you like to Sync Now?"),
      std::string("You can import transactions at any time by using File/Import. Review your broker’s web site for file download instructions and obtain a CSV, .TXT or a .QIF (Quicken®/Money®) file. Then continue this import process.  If you need help, please visit our website or send the file to ") + std::string(kSupportMailAddress) + ".  Include the broker name in the subject title.\nWould you like to Import now?",
      std::string("You may run a report at any time, however the reports are not accurate until reconciliation is complete.  To confirm reconciliation status, select Reconcile Gain/Loss from the banner. Or Select OK."),
  };
  // Key 126.
  texts[126] = {
      std::string("The Account screen is used to setup, modify and remove account information.  Accounts are used to organize transactions.\n\nYou can select one account or include all in the same report by selecting “All” from the Account drop down list of the Transactions or Reports screen (upper left of the screen)."),
      std::string("You can reconcile an account at any time by selecting “Reconcile Account” from the Tools menu.\n\nIt is beneficial to first run Reconcile Baseline and determine if sufficient opening positions appear at the beginning of your transactions history.  They are needed to complete Sell transactions."),
      std::string("If you have several accounts and want to aggregate a few but exclude others, backup the accounts using File/Backup, then delete the accounts you want to exclude.  Run the desired reports then restore from the backup file."),
      std::string("While viewing any screen, select “Page Description” (found in the heading) for an overview."),
      std::string("Sync is only enabled for brokers that support Sync download to Quillmark.  To request Sync for a broker contact ") + std::string(kSupportMailAddress) + " and provide the broker’s name and a product manager responsible for Sync download.",
      std::string("File, Edit, View, Tools, Sync and Help menus provide a variety of beneficial tools and features.  Please view each and become familiar with the features."),
      std::string("The View/Properties menu includes properties used to control the personality of Quillmark.  This is where you can set the default Column Sort, Decimal Precision, Tax Report setup, Wash Sale on/off, Advice/Tips on/off and other settings."),
      std::string("To reconcile an account, select Reconcile Gain/Loss, found in the banner, next to Print.  You can use this at anytime to review and correct your transaction history.\n\nWhile reconciling you can print a status summary report for guidance regarding the work remaining."),
      std::string("Print Preview and Print provide a report of the current page in view and offer a selection from the drop down lists.\n\nIf you need to send a report to someone, also install Adobe Acrobat (with the Distiller Option).  Then you can print to Acrobat and create a .PDF report for email distribution."),
      std::string("You can select Sync at any time by using Sync/Sync Download.  You can also change the sync date range from the Accounts menu main screen area. Duplicate transactions are removed to a duplicates file for viewing later (if necessary)."),
      std::string("You can import transactions at any time by using File/Import. Review your broker’s web site for file download instructions and obtain a CSV, .TXT or a .QIF (Quicken®/Money®) file. Then continue this import process.  If you need help, please visit our website or send the file to ") + std::string(kSupportMailAddress) + ".  Include the broker name in the subject title.",
  };
  // Key 127.
  texts[127] = {
      std::string("The Transaction Screen provides a list of transaction history. Change the Date Range, Display Mode and Display View to meet your preference.\n\nFor example if you want to see position history, select Display View = Positions."),
      std::string("At any time you can Add, Modify or Remove a transaction.  Double Click on a transaction to open the Modify Transaction dialog."),
      std::string("All transactions are retained in a database.  Each transaction includes details like Quantity, Price, Commission, Amount, Exercise Assign adjustment, and Risk/Reward (see the Add Transaction Advanced Info. Tab)."),
      std::string("The Transaction Screen includes targeted recalculation.  “(*)” next to a cell name indicates the cell that is recalculated using the numbers in other cells.\n\nFor example you can provide the Quantity, Price and Amount then recalculate the Commissions cell so the overall equation is mathematically consistent."),
      std::string("Most Display Views (except Positions) offer a selectable two level sort.  Double Click in the heading of a column to change the sort order.\n\nSort is either ascending or descending.  In addition a column can be the primary sort “1” or secondary sort “2”.  Click four times in the same column and it will cycle through all of the combinations."),
      std::string("You can remove a transaction by selecting the delete button.  To select more than one transaction, select the first then scroll to the desired transaction, hold the shift key and make your selection.  This will select a range."),
      std::string("Date controls fields and other fields support usage of the Tab and Cursor up/down keys for changing the value.\n\nFor example you can click on the day section of the date field then use the up/down keys or type directly in the field."),
      std::string("Files with consistent formats are easier to import.  To see the default QM 3.X format, manually enter a few transactions, export them using File/Export/Transactions then view them in NotePad or a spreadsheet."),
      std::string("To adjust column widths click-hold and drag the separator that appears in the heading.  Or Double Click on the separator to automatically adjust the width."),
  };
  // Key 128.
  texts[128] = {
      std::string("The Research Screen provides a browser view of web data.  You can use this screen to view predetermined web sites.  You can also change the URLs that are used in this screen by selecting View/Properties/URLs."),
  };
  // Key 129.
  texts[129] = {
      std::string("The Groups Screen provides tools for creating manual groups for specific lot assignment of Buy/Sell groups and for determining the grouped status of all transactions."),
      std::string("The term Group means an open position combined with a closed position.  For example a Buy/Sell pair, a Short Sell/Buy Cover pair or an Opening/Closing pair.\nFor example, an Opening Closing pairs is Sell Call to Open/Call Expired Worthless.  Option events and Journal Out are other examples of closing transactions."),
      std::string("Buy and Sell transactions are automatically grouped using FIFO.  You can change group associations by using the “Change Groups – Manual Groups” feature in the Groups screen."),
      std::string("When a group is manually created, the remaining transactions are regrouped to accept the new information."),
      std::string("Exercise, Assign, Expire and Journal events and groups are created using other wizards and will not appear in the Groups Screen.  However the underlying transactions may appear.  Like in the case of an Assign purchased or sold stock."),
      std::string("Short Sell Discovery and Reconciliation may require automatic adjustment of transactions.  If you Manually Group transactions they are locked and block automatic adjustment.  In this case you will need to remove the manual group."),
      std::string("A Sequence Error is cause by an small difference in the Date/Time of trades can prevent automatic grouping.  Review the Position History if trades don’t automatically group."),
      std::string("Ungrouped Sells are often caused by not correcting Short Sell. If you suspect this is the case then run Tools/Long/Short Transaction Discovery.  Or select Reconcile Gain/Loss.\n\nAlternatively look at the Transaction Screen with Display View = Positions & Corp. Actions.  You can likely spot the issue."),
  };
  // Key 130.
  texts[130] = {
      std::string("The Performance Screen provides Table, Pie Chart and Bar Chart views of Realized Gain/Loss and Table views of Unrealized Gains/Loss using delayed quote information.\n\nFor timely guidance, reply on your brokerage quotes."),
      std::string("In addition the Performance Screen includes a Risk Monitor for monitoring Stop Loss usage.  While editing a transaction, select the Advanced Info. tab to set the risk and goal amount."),
  };
  // Key 137.
  texts[137] = {
      std::string("The Tax Report Screen provides Schedule D, 4797 and 6781 reports.  You can view this screen at any time. Trades are grouped by default if possible.  By changing the date range the report is automatically recalculated and adjusted."),
      std::string("You may run a report at any time, however the reports are not accurate until reconciliation is complete.  To confirm reconciliation status, select Reconcile Gain/Loss from the banner."),
      std::string("Use View/Properties/Reports to select which report a type of security will appear."),
      std::string("Use View/Properties/Decimal precision to select the number of digits to include in the report."),
      std::string("At any time you can select File/Export to generate a file with gain/loss results or generate a file for import into tax software.  You may also select wash sell on or off and decide if a wash adjustment will also adjust the opening position date."),
  };
  // The welcome screen's tips are texts of the screens' lists.
  texts[kWelcomeKey] = {texts[126][3], texts[126][5], texts[126][8], texts[127][8],
                        texts[127][4], texts[127][6], texts[127][7], texts[137][4]};
}

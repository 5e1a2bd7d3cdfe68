/*
 * Works out the state of the seven review steps from the sheet's figures and controls how the user
 * moves through them. InitSteps supplies the texts, RefreshSteps sets the states and the all-done
 * flag, and ShowStep puts the selected step's notes, status text and Continue state where they are
 * shown. Passes is the shared test behind Continue, the all-done flag and OnWizardNext. The active
 * flag tells ShowStep whether the steps or the account page are in front, so OnSetActive and
 * OnWizardBack must keep it in line with the page on view.
 */
#include "screens/maintenance/CPropReconSchDStatusPage.h"

#include "core/AppState.h"
#include "core/TextConv.h"
#include "model/accounts/HSelectionManager.h"
#include "model/events/CorpEventTable.h"
#include "model/transactions/LongShortDiscovery.h"
#include "screens/maintenance/CPropReconSchDAcctsPage.h"
#include "screens/maintenance/CReconSchDPropDlg.h"

const char* const CPropReconSchDStatusPage::kGroupText = "Gain/Loss: Seven Review Steps: ";
const char* const CPropReconSchDStatusPage::kNotesTip = "Displays Tips/Hints for respective page/steps.";

namespace {

// Titles count from 1 but the code counts steps from 0, so "5. Corp. Actions" is step 4 and the
// last step is 6.
const char* const kTabTitles[CPropReconSchDStatusPage::kStepCount] = {
    "1. 1099 Sales",    "2. Reconciled",       "3. Short Sells",     "4. Unconfirmed",
    "5. Corp. Actions", "6. Ungrouped Sells", "7. Gain/Loss Rpt.",
};

struct StepTexts {
  const char* notDone;
  const char* done;
};

// Step 4's texts are placeholders: ShowStep writes a sentence with the real count instead. Step 6
// reads the same in either state, so its colour alone tells the result.
const StepTexts kStepTexts[CPropReconSchDStatusPage::kStepCount] = {
    {"", ""},
    {"Account Reconciliation has not finished with success.", "Account Reconciliation has finished with success."},
    {"There may be Short Sells or Sequence Errors.", "There are no Short Sells or Sequence Errors."},
    {"There are Unconfirmed Transactions.", "There are no Unconfirmed Transactions."},
    {"There are [           ] Corporate Actions.", "There are [           ] Corporate Actions."},
    {"There are Ungrouped Sells.", "There are no Ungrouped Sells."},
    {"a) Transaction Screen 1099 Sales:", "a) Transaction Screen 1099 Sales:"},
};

// Picks verb, number and ending together: 0 gives "There are no Corporate Actions.", 1 gives
// "There is 1 Corporate Action." and 3 gives "There are 3 Corporate Actions."
std::string CorporateActionsText(int n) {
  std::string text = n == 1 ? "There is " : "There are ";
  text += n == 0 ? std::string("no") : IntToStr(n, false);
  text += " Corporate Action";
  text += n == 1 ? "." : "s.";
  return text;
}

}  // namespace

CPropReconSchDStatusPage::CPropReconSchDStatusPage(CReconSchDPropDlg& sheet) : m_sheet(sheet) {}

// A step out of range gives an empty string rather than null, so the result can be used directly
// as text.
const char* CPropReconSchDStatusPage::TabTitle(int step) {
  return step >= 0 && step < kStepCount ? kTabTitles[step] : "";
}

// Done and warning use the same green and yellow as the account page's square, so change both
// places together. Any other state comes out red.
ReconColour CPropReconSchDStatusPage::StateColour(int state) {
  switch (state) {
    case ReconStep::kDone:
      return {0, 255, 0};
    case ReconStep::kWarning:
      return {255, 241, 72};
    default:
      return {255, 0, 0};
  }
}

std::string CPropReconSchDStatusPage::StepNotes(int step) {
  switch (step) {
    case 0:
      // The first piece is made a std::string so that + joins text; two bare literals cannot be
      // added. The other cases do the same.
      return std::string("1. The goal is to match 1099 totals.") +
             "\n\n2. Select \"Update\" and enter the sales total from your 1099 document." +
             "\n\n3. If there is a difference then select \"Reconcile\" and review the" +
             " transactions.  Find the difference, make the adjustment (add or remove" +
             " transactions)  then return to this dialog and continue." +
             "\n\n4. You may need to review every transaction to determine what is" + " missing.  Contact " +
             kSupportMailAddress + " for solution alternatives." +
             "\n\n5. You can add transactions by selecting the Add button. Or use Sync (if supported), or use "
             "File/Import. " +
             "\n\n6. At any time you can select and edit an existing transaction by using double click." +
             "\n\n7. You can delete a transaction by selecting the delete button." +
             " To select more than one transaction, select the first" +
             " transactions then scroll to the desired transaction, hold the shift key and" +
             " make your selection. This will select a range. You may also use the CTRL key to pick one at a time." +
             "\n\n8. Date controls and other fields support usage of the Tab and Cursor" +
             " up/down keys for changing the value of the field.";
    case 1:
      return std::string("1.  If this is red then select \"Reconcile\" and follow the instructions.") +
             "\n\n2. An account is reconciled when the \"Calculated\" position in QM " +
             "matches the \"Current\" position that you provide.";
    case 2:
      return std::string("1.  If this is red then select \"Show Details\" and follow the instructions.") +
             "\n\n2. The account may contain \"Short Sells\" that require correction.";
    case 3:
      return std::string("1.  If this is red then select \"Show Details\" and follow the instructions.") +
             "\n\n2. If QM has automatically added positions it will also place " +
             "\"Unconfirmed\" in the note field of such transactions." +
             "\n\n3. After reviewing these transactions remove the word \"Unconfirmed\" from the" +
             " note field of the transactions by using the Modify transaction feature while in the Transactions "
             "Screen.";
    case 4:
      return std::string("1.  If this is yellow then select \"Show Details\" and follow the instructions.") +
             "\n\n2. A missing Corporate Action could cause a difference in the open position calculations." +
             "\n\n3. Review your statement and add any missing Corporate Actions or added positions." +
             "\n\n4. Missing Buys can cause ungrouped Sales.";
    case 5:
      return std::string("1.  If this is red then select \"Show Details\" and follow the instructions.") +
             "\n\n2. The Schedule D report is not complete if there are Ungrouped Sells." +
             "\n\n3. QM will always match Buy and Sell transactions and create a group if possible." +
             "\n\n4. Missing transactions, a Sale before a Buy or a data error " +
             "(negative quantity during import) will prevent automatic group creation." +
             "\n\n5. A Sales before a Buy could be an undiscovered Short Sell.  See step 3.";
    case 6:
      return std::string("1. If this is green the schedule D is reconciled based on the data provided.") +
             "\n\n2. If this is yellow the schedule D is reconciled based on the data " +
             "provided, except there are naturally occurring rounding errors." +
             "\n\n3. If this is red then reconciliation steps 1 \u2013 7 are not complete or " +
             "there are math inconsistencies in transactions. To find math inconsistencies " +
             "use Tools/Confirm Amount Calculations and select a recalculation alternative." +
             "\n\n4. To add a manual Basis Adjustment, modify the corresponding transaction and edit \"Manual Basis "
             "Adj.\"." +
             "\n\n5. You can control wash adjustment by selecting Change and reading the instructions." +
             "\n\n6. You can reduce the number of pages in your Schedule D by selecting " +
             "Tools/Original Lots from Fills Discovery.  Before running this make a backup " +
             "copy of your data in case you don't like the results." +
             "\n\n7. At any time you can print a Gain/Loss report or export to tax software by using File/Export." +
             "\n\n8. To change reporting to 4797 or another format, close this dialog " +
             "and select the Reports Screen. Then choose Report Setup (look in the banner) " +
             "and choose the corresponding Display View for the desired report format.";
    default:
      return {};
  }
}

// Rebuilds the steps with fresh states, so RefreshSteps has to follow before the states mean
// anything. Reviews already noted are kept, as m_reviewed is not cleared here.
void CPropReconSchDStatusPage::InitSteps() {
  m_steps.clear();
  for (int i = 0; i < kStepCount; ++i) {
    ReconStep step;
    step.textNotDone = kStepTexts[i].notDone;
    step.textDone = kStepTexts[i].done;
    step.notes = StepNotes(i);
    m_steps[i] = step;
  }
  m_selected = 0;
}

void CPropReconSchDStatusPage::RefreshSteps() {
  bool allDone = true;
  const int acct = m_sheet.AccountNumber();
  // The values read below are built by this call, so it must stay ahead of them.
  m_sheet.BuildDisplayValues();
  // Takes the step counted from 0, while the numbered comments below count from 1: "6:" is set(5,
  // ...).
  auto set = [&](int step, int state) { m_steps[step].state = state; };

  // 1: the 1099 difference reads as exactly zero at the screens' decimals.
  const bool reconciled = StrToDouble(m_sheet.Value(CReconSchDPropDlg::kDifference1099)) == 0.0;
  // Stored before step 2 is judged, because that test reads it. A 1099 difference therefore leaves
  // both of the first two steps not done.
  m_sheet.m_1099Reconciled = reconciled;
  set(0, reconciled ? ReconStep::kDone : ReconStep::kNotDone);
  // 2: no missing positions, 1099 reconciled, no invalid baseline trades.
  set(1, m_sheet.m_NoMissingPositions && m_sheet.m_1099Reconciled && m_sheet.m_NoInvalidBaseline
             ? ReconStep::kDone
             : ReconStep::kNotDone);
  // 3: the account's trades as the long/short search sees them now: done
  // when it would list nothing (trades marked ignored left out) and meets no
  // sequence error. The account's pending check follows the finding.
  set(2, ShortSalesPending(acct) ? ReconStep::kNotDone : ReconStep::kDone);
  // 4: nothing unconfirmed, no unexpired old options, no unresolved reminders.
  const HStatusSummary& s = m_sheet.Summary();
  set(3, s.unconfirmedCount == 0 && s.oldOptionCount == 0 && s.reminderCount == 0 ? ReconStep::kDone
                                                                                  : ReconStep::kNotDone);
  // 6: no ungrouped sells.
  set(5, s.ungroupedSellCount == 0 ? ReconStep::kDone : ReconStep::kNotDone);
  // 5 and 7: the difference in sells; within a unit either way it is rounding.
  const double d = StrToDouble(m_sheet.Value(CReconSchDPropDlg::kDifferenceInSells));
  // The bounds are inclusive. A difference of 0 makes both steps done; 0.60 or -1.00 leaves step 5
  // done and gives step 7 a warning; 3.50 gives step 5 a warning and step 7 not done.
  if (d == 0.0) {
    set(4, ReconStep::kDone);
    set(6, ReconStep::kDone);
  } else if (d >= -1.0 && d <= 1.0) {
    set(4, ReconStep::kDone);
    set(6, ReconStep::kWarning);
  } else {
    set(4, ReconStep::kWarning);
    set(6, ReconStep::kNotDone);
  }
  // Runs once all the states are set. It asks Passes rather than for done, so a rounding warning
  // on step 7 does not hold back completion.
  for (int step = 0; step < kStepCount; ++step)
    if (!Passes(step)) allDone = false;
  m_allDone = allDone;

  // Comes after m_allDone is stored, since ShowStep uses it to choose between "Finish" and
  // "Continue >".
  ShowStep(m_selected);
  // Left alone while the account page is in front; OnWizardBack has turned Close on there.
  if (m_active) m_sheet.m_CloseEnabled = !m_allDone;
  m_sheet.AccountPage().SetOverallStatus(m_allDone);
}

// Searches the account's trades afresh and records the finding, so a later call whose search
// cannot run can answer from it. Although const, it changes the selection manager's pending flag.
bool CPropReconSchDStatusPage::ShortSalesPending(int acct) const {
  HSelectionManager* selections = HSelectionManager::Instance();
  HTable found;
  std::vector<std::string> messages;
  // An id below 1 skips the search altogether. In that case, or when the search reports failure,
  // the stored flag decides; with no selection manager the answer is false.
  if (acct < 1 || !FindLongShortForAccounts({m_sheet.AccountId()}, found, messages))
    return selections && selections->IsShortSaleCheckPending(acct) != 0;
  // Either a listed trade or a message is enough to leave the step not done.
  const bool pending = !found.empty() || !messages.empty();
  if (selections) selections->SetShortSaleCheckPending(acct, pending ? 1 : 0);
  return pending;
}

// Also run by RefreshSteps for the step already selected, so it must be able to repeat without
// side effects beyond the display and button state. A step out of range changes nothing.
void CPropReconSchDStatusPage::ShowStep(int step) {
  if (step < 0 || step >= kStepCount) return;
  m_selected = step;
  const ReconStep& rec = m_steps[step];
  // Continue follows the page shown: on the steps, whether the step shown
  // passes; on the account page (the steps refreshed behind it, as on
  // coming back from a detail), whether an account is chosen.
  m_sheet.m_ContinueEnabled = m_active ? Passes(step) : !m_sheet.AccountId().empty();
  m_notes = rec.notes;
  // This sentence gives the count for the sheet's range whatever the step's state; without an
  // event table it reads as none.
  if (step == 4) {
    CorpEventTable* events = CorpEventTable::Instance();
    const int n = events ? events->CountInRange(m_sheet.From(), m_sheet.To()) : 0;
    m_sheet.SetValue(CReconSchDPropDlg::kStatusText, CorporateActionsText(n));
  } else {
    // A warning shares the not-done text, as there is no third wording.
    m_sheet.SetValue(CReconSchDPropDlg::kStatusText,
                     rec.state == ReconStep::kDone ? rec.textDone : rec.textNotDone);
  }
  // A warning counts as evaluated too; just the not-done state turns this off.
  m_sheet.m_Step7Evaluated = m_steps[6].state != ReconStep::kNotDone;
  // Continue walks the steps; on the last one, once every step is done, it
  // finishes.
  if (m_active) m_sheet.m_ContinueCaption = m_allDone && step == kStepCount - 1 ? "Finish" : "Continue >";
}

// Done passes and not done fails. A warning passes on the last step as it stands, but on an
// earlier one needs a noted review for the present account and range. So step 5 in yellow blocks
// Continue until NoteReviewed(4) has been called.
bool CPropReconSchDStatusPage::Passes(int step) const {
  auto it = m_steps.find(step);
  if (it == m_steps.end()) return false;
  if (it->second.state == ReconStep::kDone) return true;
  if (it->second.state != ReconStep::kWarning) return false;
  return step == kStepCount - 1 || m_reviewed.count(ReviewNow(step)) != 0;
}

// Account and both range ends are part of the key, so changing any of them makes an earlier review
// stop counting. Returning to the same account and range makes it count again.
CPropReconSchDStatusPage::Review CPropReconSchDStatusPage::ReviewNow(int step) const {
  return {step, m_sheet.AccountId(), m_sheet.From().GetValue(), m_sheet.To().GetValue()};
}

// Records the review and nothing else: Continue follows at the next ShowStep, and the all-done
// flag at the next RefreshSteps.
void CPropReconSchDStatusPage::NoteReviewed(int step) { m_reviewed.insert(ReviewNow(step)); }

// Stricter than Passes: a warning counts as pending even after its review. With every step done it
// gives the last one, where Finish is offered.
int CPropReconSchDStatusPage::FirstPendingStep() const {
  for (const auto& [index, step] : m_steps)
    if (step.state != ReconStep::kDone) return index;
  return kStepCount - 1;
}

void CPropReconSchDStatusPage::OnSetActive() {
  // Set before ShowStep, which otherwise would set Continue by the account and leave the caption
  // unchanged.
  m_active = true;
  ShowStep(FirstPendingStep());
  m_sheet.m_CloseEnabled = !m_allDone;
  m_sheet.m_BackEnabled = true;
}

void CPropReconSchDStatusPage::OnSelectStep(int step) { ShowStep(step); }

void CPropReconSchDStatusPage::OnWizardNext() {
  // Continue is on only while the shown step passes.
  if (!Passes(m_selected)) return;
  // Moves on one step at a time, even when the next one is already done.
  if (m_selected < kStepCount - 1) {
    ShowStep(m_selected + 1);
    return;
  }
  // The last step can pass while an earlier one does not, for example with a rounding warning here
  // and unconfirmed transactions in step 4. The user is then taken to a pending step instead of
  // finishing.
  if (m_allDone)
    m_sheet.EndWithOk();
  else
    ShowStep(FirstPendingStep());
}

void CPropReconSchDStatusPage::OnWizardBack() {
  // Cleared so that a refresh behind the account page sets Continue by the account and leaves the
  // caption and Close alone. ShowStep is not run here, so the buttons are set directly below.
  m_active = false;
  m_sheet.m_CloseEnabled = true;
  m_sheet.m_ContinueCaption = "Continue >";
  m_sheet.m_ContinueEnabled = true;
  m_sheet.m_BackEnabled = false;
}

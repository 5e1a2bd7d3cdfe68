#pragma once
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "core/HDateTime.h"

class CReconSchDPropDlg;

// A colour of the wizard's squares.
struct ReconColour {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const ReconColour&) const = default;
};

// One review step: its status texts, the notes shown with it and its state.
struct ReconStep {
  enum State { kNotDone = 0, kDone = 1, kWarning = 2 };
  std::string textNotDone;
  std::string textDone;
  std::string notes;
  int state = kNotDone;
};

// The wizard's second page: the account and range judged in seven review
// steps, each red (not done), yellow (warning) or green (done). Continue
// walks from a done step to the next; on the last step, once every step is
// done, it reads "Finish" and ends the wizard.
class CPropReconSchDStatusPage {
 public:
  static constexpr int kStepCount = 7;
  static const char* const kGroupText;  // "Gain/Loss: Seven Review Steps: "
  static const char* const kNotesTip;

  explicit CPropReconSchDStatusPage(CReconSchDPropDlg& sheet);

  // The tab title of a step index (0 to 6).
  static const char* TabTitle(int step);
  // The square colour of a state: red, green or yellow.
  static ReconColour StateColour(int state);
  // The notes of a step index, whole.
  static std::string StepNotes(int step);

  // Builds the seven steps (texts, notes, state not done).
  void InitSteps();
  // Re-judges all seven steps from the sheet's values and flags (the totals
  // are not reloaded), then shows the selected step again and sets the
  // buttons and the account page's overall status.
  void RefreshSteps();
  // Shows a step: Continue, the notes, the status text (display value 0).
  void ShowStep(int step);
  // The first step that is not done (a warning is pending); 6 when all are.
  int FirstPendingStep() const;
  // Whether Continue passes the step: it is done, or its warning is
  // accepted: step 7's (a difference within a unit is rounding) always,
  // step 5's once the corporate actions were reviewed (its "Show Details")
  // for the account and range now chosen.
  bool Passes(int step) const;
  // The user reviewed what the step's warning asks to look at, for the
  // account and range now chosen; another account or range asks again.
  void NoteReviewed(int step);

  // Continue from the account page: opens on the first pending step.
  void OnSetActive();
  // A tab chosen.
  void OnSelectStep(int step);
  // Continue on a done step shows the next step; on the last step it ends
  // the wizard with OK ("Finish") once every step is done, else it goes back
  // to the first pending step.
  void OnWizardNext();
  // Back: Close on again, Continue captioned "Continue >", account page shown.
  void OnWizardBack();

  bool IsActive() const { return m_active; }
  bool AllDone() const { return m_allDone; }
  int SelectedStep() const { return m_selected; }
  const ReconStep& Step(int step) const { return m_steps.at(step); }
  int State(int step) const { return m_steps.at(step).state; }
  const std::string& Notes() const { return m_notes; }

 private:
  // Whether the account's long/short search would still list a trade or meet
  // a sequence error; without an account (or when the trades cannot be read)
  // the account's pending check decides.
  bool ShortSalesPending(int acct) const;

  // What a review looked at: the step, the account id and the range.
  using Review = std::tuple<int, std::string, PackedTime, PackedTime>;
  Review ReviewNow(int step) const;

  CReconSchDPropDlg& m_sheet;
  std::map<int, ReconStep> m_steps;
  std::set<Review> m_reviewed;
  bool m_allDone = false;
  bool m_active = false;
  int m_selected = 0;
  std::string m_notes;
};

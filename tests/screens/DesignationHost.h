#pragma once
// A page host for the exercise/assign dialogs: it plays the share
// designation (the second dialog) as the test says, and OKs every
// transaction sheet the dialogs open.
#include <functional>

#include "platform/WizardPage.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "screens/edit/CExerciseAssignExpire2Dlg.h"

namespace qmtest {

class DesignationHost : public WizardPageHost {
 public:
  int ShowPage(WizardPageModel& page) override {
    if (auto* second = dynamic_cast<CExerciseAssignExpire2Dlg*>(&page)) {
      second->OnWindowShown();
      if (onSecond) onSecond(*second);
      return second->HasEnded() ? second->EndResult() : kAnswerCancel;
    }
    if (auto* sheet = dynamic_cast<CAddTransPropDlg*>(&page)) {
      if (!sheet->OnInitDialog()) return kAnswerCancel;
      // A chosen trade takes the premium: its amount follows on Recalculate.
      if (sheet->GetMode() == 7) sheet->OnRecalculateButton();
      sheet->OnOK();
      return sheet->HasEnded() ? sheet->EndResult() : kAnswerCancel;
    }
    return kAnswerCancel;
  }
  // Plays the second dialog once it shows.
  std::function<void(CExerciseAssignExpire2Dlg&)> onSecond;
};

}  // namespace qmtest

#pragma once
// Plays the pages the option event dialogs open: the share designation, the
// transaction sheet (set up, then OK unless told otherwise) and the security
// dialog.
#include <functional>
#include <string>
#include <vector>

#include "platform/WizardPage.h"
#include "screens/edit/CAddSecurityDlg.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "screens/edit/CExerciseAssignExpire2Dlg.h"

namespace qmtest {

class OptionEventHost : public WizardPageHost {
 public:
  int ShowPage(WizardPageModel& page) override {
    shown.push_back(page.Caption());
    if (auto* second = dynamic_cast<CExerciseAssignExpire2Dlg*>(&page)) {
      second->OnWindowShown();
      if (onSecond) onSecond(*second);
      return second->HasEnded() ? second->EndResult() : kAnswerCancel;
    }
    if (auto* sheet = dynamic_cast<CAddTransPropDlg*>(&page)) {
      ++sheets;
      if (!sheet->OnInitDialog()) return kAnswerCancel;
      if (onSheet && !onSheet(*sheet)) return kAnswerCancel;
      sheet->OnOK();
      return sheet->HasEnded() ? sheet->EndResult() : kAnswerCancel;
    }
    if (auto* security = dynamic_cast<CAddSecurityDlg*>(&page)) {
      if (onSecurity) onSecurity(*security);
      return security->HasEnded() ? security->EndResult() : kAnswerCancel;
    }
    return kAnswerCancel;
  }
  std::function<void(CExerciseAssignExpire2Dlg&)> onSecond;
  // False cancels the sheet.
  std::function<bool(CAddTransPropDlg&)> onSheet;
  std::function<void(CAddSecurityDlg&)> onSecurity;
  std::vector<std::string> shown;
  int sheets = 0;
};

}  // namespace qmtest

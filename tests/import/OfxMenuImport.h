#pragma once
#include <string>

#include "import/HTransImporter.h"
#include "import/ofx/CImportOfxDlg.h"
#include "platform/ProgressJob.h"
#include "tests/import/WizardTestSupport.h"

namespace ofxtest {

// Imports the statement file as the File menu does: the OFX page's Finish
// runs as a job, as its form runs it.
inline bool ImportAsTheFileMenuDoes(const std::string& path) {
  wizardtest::ScopedPages scoped;
  scoped.pages.Then([](WizardPageModel& page) {
    auto& dialog = wizardtest::As<CImportOfxDlg>(page);
    platform::RunWithProgress("Importing File...", [&dialog](const platform::ProgressReport&) {
      dialog.OnFinish();
      return dialog.HasEnded();
    });
    return dialog.HasEnded() ? dialog.EndResult() : kAnswerCancel;
  });
  HTransImporter importer;
  return importer.ImportTransactionFile(path);
}

}  // namespace ofxtest

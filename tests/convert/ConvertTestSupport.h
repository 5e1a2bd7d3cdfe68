#pragma once
// The user of the conversion tests: a page host that plays a script on each
// page it is asked to show, and file dialogs that answer from a queue.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileChooser.h"
#include "platform/WizardPage.h"

namespace convtest {

class ScriptedPageHost : public WizardPageHost {
 public:
  using Script = std::function<int(WizardPageModel&)>;
  ScriptedPageHost() { SetWizardPageHost(this); }
  ~ScriptedPageHost() override { SetWizardPageHost(nullptr); }
  // Each shown page takes the next script; with none left the page is
  // closed with IDCANCEL.
  void Then(Script script) { m_scripts.push_back(std::move(script)); }
  int ShowPage(WizardPageModel& page) override {
    ++shown;
    if (m_scripts.empty()) return kAnswerCancel;
    Script script = std::move(m_scripts.front());
    m_scripts.pop_front();
    return script(page);
  }
  int shown = 0;

 private:
  std::deque<Script> m_scripts;
};

class ScriptedFileDialogs : public IFileDialogs {
 public:
  ScriptedFileDialogs() { InstallFileDialogs(this); }
  ~ScriptedFileDialogs() override { InstallFileDialogs(nullptr); }
  // The next answer: a path, or nullopt for a cancelled dialog.
  void Answer(std::optional<std::string> path) { m_answers.push_back(std::move(path)); }
  bool Choose(const FileDialogRequest& request, std::string& path) override {
    files.push_back(request);
    return Next(path);
  }
  bool ChooseFolder(const FolderRequest& request, std::string& path) override {
    folders.push_back(request);
    return Next(path);
  }
  std::vector<FileDialogRequest> files;
  std::vector<FolderRequest> folders;

 private:
  bool Next(std::string& path) {
    if (m_answers.empty()) return false;
    std::optional<std::string> next = std::move(m_answers.front());
    m_answers.pop_front();
    if (!next) return false;
    path = *next;
    return true;
  }
  std::deque<std::optional<std::string>> m_answers;
};

}  // namespace convtest

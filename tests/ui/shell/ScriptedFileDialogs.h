#pragma once
// File dialogs answered from a script: a path, or cancel (nullopt); each
// request is kept for the checks.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileChooser.h"

namespace shelltest {

class ScriptedFileDialogs : public IFileDialogs {
 public:
  std::vector<FileDialogRequest> requests;
  std::deque<std::optional<std::string>> answers;
  bool Choose(const FileDialogRequest& request, std::string& path) override {
    requests.push_back(request);
    if (answers.empty()) return false;
    const std::optional<std::string> answer = answers.front();
    answers.pop_front();
    if (!answer) return false;
    path = *answer;
    return true;
  }
};

}  // namespace shelltest

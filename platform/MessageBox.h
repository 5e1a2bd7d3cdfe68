#pragma once
#include <string>

namespace platform {

// Message-box type flags and button ids, with the values the program's callers
// pass and test for.
enum MessageBoxFlags : unsigned int {
  kMbOk = 0x0000,
  kMbOkCancel = 0x0001,
  kMbAbortRetryIgnore = 0x0002,
  kMbYesNoCancel = 0x0003,
  kMbYesNo = 0x0004,
  kMbRetryCancel = 0x0005,
  kMbIconError = 0x0010,
  kMbIconQuestion = 0x0020,
  kMbIconWarning = 0x0030,
  kMbIconInformation = 0x0040,
  kMbDefButton2 = 0x0100,
  kMbButtonsMask = 0x000F,
};

enum MessageBoxResult : int {
  kIdOk = 1,
  kIdCancel = 2,
  kIdAbort = 3,
  kIdRetry = 4,
  kIdIgnore = 5,
  kIdYes = 6,
  kIdNo = 7,
};

// Whatever shows messages and asks questions: the shell installs a window
// implementation, tests install a scripted one. Without one installed a message
// is written to standard error and answered with the first button.
class MessagePresenter {
 public:
  virtual ~MessagePresenter() = default;
  virtual int Show(const std::string& text, const std::string& caption, unsigned int flags) = 0;
};

// Installs the presenter (not owned); null goes back to the default.
void SetMessagePresenter(MessagePresenter* presenter);
MessagePresenter* GetMessagePresenter();

// Shows through the installed presenter.
int PresentMessage(const std::string& text, const std::string& caption, unsigned int flags);

// The application's title, used as the caption of ShowMessage.
void SetApplicationTitle(const std::string& title);
std::string ApplicationTitle();

// The first button's id for a set of flags (what an unattended run answers).
int DefaultAnswer(unsigned int flags);

}  // namespace platform

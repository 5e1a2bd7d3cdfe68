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
// is written to standard error and answered with the first button, and a
// question for a text is answered as cancelled.
//
// Both may be called from any thread, also from several at once. An
// implementation that shows windows shows them on the user-interface thread:
// called from another thread it hands the call to that thread and blocks the
// caller until the box is answered; called on that thread it shows the box
// directly. A caller that waits so must hold no lock the user-interface thread
// may take (a database transaction included).
class MessagePresenter {
 public:
  virtual ~MessagePresenter() = default;
  virtual int Show(const std::string& text, const std::string& caption, unsigned int flags) = 0;
  // Asks for a line of text. With secret on, the typed text is not shown
  // (a passphrase), and an implementation never logs or echoes it. True with
  // the answer when the user confirmed; false (answer untouched) when the
  // question was cancelled or cannot be asked. The default cannot ask.
  virtual bool AskText(const std::string& prompt, const std::string& caption, bool secret, std::string& answer);
  // Asks for a number, the question preset with value (0 shows "0"). Only a
  // plain decimal number without sign, grouping or blanks is taken (digits
  // with at most one point, not ending in it). True with the number in value
  // when the user confirmed one; false (value untouched) when the question
  // was cancelled or cannot be asked. The default cannot ask.
  virtual bool AskNumber(const std::string& prompt, const std::string& caption, double& value);
};

// Installs the presenter (not owned); null goes back to the default. Install
// it before threads that show messages start and take it away after they ended.
void SetMessagePresenter(MessagePresenter* presenter);
MessagePresenter* GetMessagePresenter();

// Shows through the installed presenter.
int PresentMessage(const std::string& text, const std::string& caption, unsigned int flags);

// Asks for a text through the installed presenter; false (answer untouched)
// when it was cancelled or no presenter is installed.
bool AskText(const std::string& prompt, const std::string& caption, bool secret, std::string& answer);

// Asks for a number through the installed presenter; false (value untouched)
// when it was cancelled or no presenter is installed.
bool AskNumber(const std::string& prompt, const std::string& caption, double& value);

// The application's title, used as the caption of ShowMessage.
void SetApplicationTitle(const std::string& title);
std::string ApplicationTitle();

// The first button's id for a set of flags (what an unattended run answers).
int DefaultAnswer(unsigned int flags);

}  // namespace platform

/*
 * Routes messages and questions to one installed presenter, or answers them without a user when
 * none is set. The free functions read the shared presenter pointer at the call, so installing
 * another one takes effect with the next message. The application title is separate state behind
 * its own mutex.
 */
#include "platform/MessageBox.h"

#include <atomic>
#include <iostream>
#include <mutex>

namespace platform {
namespace {
std::atomic<MessagePresenter*> g_presenter{nullptr};
std::mutex g_titleMutex;
std::string g_title = "Quillmark";
}  // namespace

void SetMessagePresenter(MessagePresenter* presenter) { g_presenter = presenter; }
MessagePresenter* GetMessagePresenter() { return g_presenter; }

// The mask drops the icon and default-button bits: 0x0124 & 0x000F is 4, yes/no, answered with
// kIdYes. kMbDefButton2 therefore has no influence here.
int DefaultAnswer(unsigned int flags) {
  switch (flags & kMbButtonsMask) {
    case kMbOkCancel: return kIdOk;
    case kMbAbortRetryIgnore: return kIdAbort;
    case kMbYesNoCancel:
    case kMbYesNo: return kIdYes;
    case kMbRetryCancel: return kIdRetry;
    default: return kIdOk;
  }
}

int PresentMessage(const std::string& text, const std::string& caption, unsigned int flags) {
  // The pointer is loaded once, so the null test and the call use the same presenter even if
  // another thread replaces it between them.
  if (MessagePresenter* p = g_presenter.load()) return p->Show(text, caption, flags);
  // One write, so lines of several threads do not interleave.
  std::cerr << (caption + ": " + text + "\n") << std::flush;
  return DefaultAnswer(flags);
}

bool MessagePresenter::AskText(const std::string&, const std::string&, bool, std::string&) { return false; }

bool AskText(const std::string& prompt, const std::string& caption, bool secret, std::string& answer) {
  // Unattended, nobody can answer: the question counts as cancelled.
  if (MessagePresenter* p = g_presenter.load()) return p->AskText(prompt, caption, secret, answer);
  return false;
}

bool MessagePresenter::AskNumber(const std::string&, const std::string&, double&) { return false; }

bool AskNumber(const std::string& prompt, const std::string& caption, double& value) {
  if (MessagePresenter* p = g_presenter.load()) return p->AskNumber(prompt, caption, value);
  return false;
}

void SetApplicationTitle(const std::string& title) {
  std::lock_guard<std::mutex> guard(g_titleMutex);
  g_title = title;
}

// Returns a copy made under the lock, so the caller's string stays unaffected by a later
// SetApplicationTitle.
std::string ApplicationTitle() {
  std::lock_guard<std::mutex> guard(g_titleMutex);
  return g_title;
}

}  // namespace platform

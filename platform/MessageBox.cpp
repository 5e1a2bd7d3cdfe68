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
  if (MessagePresenter* p = g_presenter.load()) return p->Show(text, caption, flags);
  std::cerr << caption << ": " << text << std::endl;
  return DefaultAnswer(flags);
}

void SetApplicationTitle(const std::string& title) {
  std::lock_guard<std::mutex> guard(g_titleMutex);
  g_title = title;
}

std::string ApplicationTitle() {
  std::lock_guard<std::mutex> guard(g_titleMutex);
  return g_title;
}

}  // namespace platform

/*
 * Runs wizard pages through one shared host pointer; a result the page set itself outranks the
 * host's answer, even with no host installed.
 */
#include "platform/WizardPage.h"

#include <atomic>

namespace {
std::atomic<WizardPageHost*> g_host{nullptr};
}  // namespace

void SetWizardPageHost(WizardPageHost* host) { g_host.store(host); }

WizardPageHost* GetWizardPageHost() { return g_host.load(); }

int WizardPageModel::RunPage() {
  WizardPageHost* host = GetWizardPageHost();
  if (!host) return HasEnded() ? EndResult() : kAnswerCancel;
  const int answer = host->ShowPage(*this);
  return HasEnded() ? EndResult() : answer;
}

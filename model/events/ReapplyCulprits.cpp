/*
 * Gathers the notes of one trial re-apply and traces refused lots back to the trades behind them.
 * Origin links and closes per lot are only stored as they arrive; the blame is worked out when
 * asked, against the change's ids. The current probe is one process-wide atomic pointer, but the
 * maps have no lock.
 */
#include "model/events/ReapplyCulprits.h"

#include <atomic>

namespace {
std::atomic<ReapplyCulprits*> g_current{nullptr};
}  // namespace

ReapplyCulprits::~ReapplyCulprits() {
  ReapplyCulprits* self = this;
  // Clears the pointer only if it still names this probe, so another one installed since stays.
  g_current.compare_exchange_strong(self, nullptr);
}

ReapplyCulprits* ReapplyCulprits::Current() { return g_current.load(); }

ReapplyCulprits::Installed::Installed(ReapplyCulprits& probe) { g_current.store(&probe); }

ReapplyCulprits::Installed::~Installed() { g_current.store(nullptr); }

void ReapplyCulprits::NoteMadeFrom(const std::string& id, const std::string& origin) {
  // emplace keeps the first origin noted for an id; a later one is ignored.
  if (!id.empty() && !origin.empty() && id != origin) m_madeFrom.emplace(id, origin);
}

void ReapplyCulprits::NoteClose(const std::string& open, const std::string& close) {
  if (!open.empty() && !close.empty()) m_closes[open].insert(close);
}

void ReapplyCulprits::NoteRefusedTrade(const std::string& id) {
  if (id.empty()) {
    m_unnamed = true;
    return;
  }
  m_refused.insert(id);
}

// If C was made from B, B from A, and the change's X closed A, a refused C gives {X}. The seen set
// ends a circular chain.
std::set<std::string> ReapplyCulprits::CulpritsOf(const std::string& id) const {
  std::set<std::string> culprits;
  std::set<std::string> seen;
  // From the refused trade back through the lots it was made from.
  for (std::string at = id; !at.empty() && seen.insert(at).second;) {
    auto closed = m_closes.find(at);
    if (closed != m_closes.end())
      for (const std::string& close : closed->second)
        if (m_change.count(close)) culprits.insert(close);
    auto from = m_madeFrom.find(at);
    at = from == m_madeFrom.end() ? std::string() : from->second;
  }
  return culprits;
}

bool ReapplyCulprits::Explained() const {
  if (m_unnamed) return false;
  for (const std::string& id : m_refused)
    if (CulpritsOf(id).empty()) return false;
  return true;
}

std::set<std::string> ReapplyCulprits::Culprits() const {
  std::set<std::string> culprits;
  for (const std::string& id : m_refused) {
    std::set<std::string> of = CulpritsOf(id);
    culprits.insert(of.begin(), of.end());
  }
  return culprits;
}

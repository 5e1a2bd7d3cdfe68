/*
 * Gathers status errors and offers small helpers for reading the tag tree. CheckStatus adds to
 * m_errors, which lasts until ClearErrors and makes MapSecurityList store nothing while it holds
 * an entry. The free functions keep no state and work only on their arguments.
 */
#include "import/ofx/HOfxResponse.h"

#include "core/HTag.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "platform/SettingsStore.h"

HOfxResponse::HOfxResponse() : m_brokerId(0) {}

HOfxResponse::~HOfxResponse() = default;

bool HOfxResponse::CheckStatus(HTag* aggregate) {
  if (!aggregate) return true;
  HTag* status = aggregate->GetFirstChild("STATUS");
  if (!status) return true;
  const std::string code = Trim(status->GetChildText("CODE"));
  const std::string severity = Trim(status->GetChildText("SEVERITY"));
  if (severity != "ERROR") return true;
  const int value = StrToInt(code);
  for (const HOfxError& error : m_errors)
    if (error.code == value) return false;
  m_errors.emplace_back(code);
  return false;
}

void HOfxResponse::ClearErrors() {
  m_errors.clear();
  m_errors.shrink_to_fit();
}

bool HOfxResponse::IsSpecialBroker() const {
  if (m_brokerId == 8 || m_brokerId == 17 || m_brokerId == 1020) return true;
  const std::string domain = platform::SettingsStore::Instance().GetString(
      g_strSettingsSection, g_strSettingOfxClearingDomain, g_strDefaultOfxClearingDomain);
  if (domain.empty()) return false;
  const std::size_t at = m_brokerOfxUrl.find(domain);
  return at != std::string::npos && at >= 2;
}

void UnescapeAmp(std::string& text) {
  if (text.find("&amp;") == std::string::npos) return;
  // One pass that collapses each "&amp;" as soon as it is complete, so that
  // an "&" it leaves joins the text that follows ("&amp;amp;" gives "&").
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    // Dropping four of the five characters keeps the ampersand, ready to start another match.
    if (c == ';' && out.size() >= 5 && out.compare(out.size() - 5, 5, "&amp;") == 0) out.resize(out.size() - 4);
  }
  text.swap(out);
}

std::string OfxChildText(const HTag* node, std::initializer_list<const char*> path) {
  for (const char* name : path) {
    // Catches a null start as well as a link missing in the step before; the last link is tested
    // after the loop.
    if (!node) return std::string();
    node = node->GetFirstChild(name);
  }
  return node ? Trim(node->GetText()) : std::string();
}

bool GetSignOnStatusCode(HTag* root, std::string& code) {
  if (!root) return false;
  HTag* node = root;
  for (const char* name : {"SIGNONMSGSRSV1", "SONRS", "STATUS", "CODE"}) {
    node = node->GetFirstChild(name);
    if (!node) return false;
  }
  // Written only once the whole chain is found, so a false result leaves the caller's string as it
  // was.
  code = Trim(node->GetText());
  return true;
}

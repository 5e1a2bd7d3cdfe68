#pragma once
// Shared by the sync tests: the brokers of the sync tests, work rows, GUIDs
// taken out of request texts, and the values of request elements.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/HTable.h"
#include "model/accounts/AccountsTable.h"
#include "tests/support/TestDatabase.h"

namespace synctest {

// Adds or replaces the broker's OFX columns (its accounts stay).
inline bool UpsertBroker(int brokId, const std::string& url, int ofxVer, const std::string& org = "ORG",
                         const std::string& fid = "FID", const std::string& appId = "QWIN",
                         const std::string& appVer = "2500") {
  const std::string values = std::to_string(brokId) + ", 'Broker " + std::to_string(brokId) + "', '" + url +
                             "', '" + org + "', '" + fid + "', 'broker" + std::to_string(brokId) + ".example', '" +
                             appId + "', '" + appVer + "', " + std::to_string(ofxVer);
  return qmtest::Exec(
      "insert into broker_table (brok_id, brok_name, brok_ofx_url, brok_org, brok_fid, brok_bid, brok_appid, "
      "brok_appver, brok_ofx_ver) values (" +
      values +
      ") on duplicate key update brok_ofx_url = values(brok_ofx_url), brok_org = values(brok_org), "
      "brok_fid = values(brok_fid), brok_bid = values(brok_bid), brok_appid = values(brok_appid), "
      "brok_appver = values(brok_appver), brok_ofx_ver = values(brok_ofx_ver)");
}

// Every GUID of the text replaced by "GUID"; the GUIDs found go to the list.
inline std::string WithoutGuids(const std::string& text, std::vector<std::string>* guids = nullptr) {
  static const std::regex guid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  if (guids)
    for (std::sregex_iterator it(text.begin(), text.end(), guid), end; it != end; ++it) guids->push_back(it->str());
  return std::regex_replace(text, guid, "GUID");
}

// The values of every element of that name in a request (SGML or XML), in order.
inline std::vector<std::string> ElementValues(const std::string& text, const std::string& name) {
  std::vector<std::string> out;
  const std::string open = "<" + name + ">";
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    size_t from = at + open.size();
    size_t to = text.find_first_of("<\r\n", from);
    out.push_back(text.substr(from, to == std::string::npos ? std::string::npos : to - from));
  }
  return out;
}

inline std::string ElementValue(const std::string& text, const std::string& name) {
  auto values = ElementValues(text, name);
  return values.empty() ? std::string("<none>") : values.front();
}

}  // namespace synctest

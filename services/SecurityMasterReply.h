#pragma once
#include <json/value.h>

#include <map>
#include <string>

#include "services/ServiceFields.h"

// The reply of a security-master update: one master record per service
// symbol, and which local names the service maps to which service symbol.
class SecurityMasterReply {
 public:
  using RecordMap = std::map<std::string, SymbolFields>;

  SecurityMasterReply() = default;
  virtual ~SecurityMasterReply() = default;

  // Reads the reply text. A text that is no JSON object gives true with both
  // maps empty; false when an element of a list is malformed (the other
  // elements are still read).
  bool Parse(const std::string& text);

  // Service symbol -> master record (the first element of a symbol counts).
  const RecordMap& MasterMap() const { return m_master; }
  // Local name -> {0: local name, 25: service symbol, 26: record id}.
  const RecordMap& BrokerMap() const { return m_broker; }

 private:
  bool ParseList(const Json::Value& list, bool global);
  // The element's service symbol in key; false for a malformed element.
  bool AddMasterRecord(const Json::Value& security, std::string& key);
  bool AddBrokerRecord(const Json::Value& element, const std::string& key);

  RecordMap m_master;
  RecordMap m_broker;
};

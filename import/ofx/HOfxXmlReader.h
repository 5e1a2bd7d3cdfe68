#pragma once
#include <string>

#include "import/ofx/HOfxSgmlReader.h"

// The reader of the broker that answers in OFX 2.x XML. It reads like the
// SGML reader, except that the status and sign-on leaves (IsKnownOfxLeaf)
// are always leaves: "<CODE><SEVERITY>ERROR" gives an empty CODE leaf beside
// SEVERITY even where a CODE is closed elsewhere in the document.
class HOfxXmlReader : public HOfxSgmlReader {
 public:
  HOfxXmlReader() = default;
  ~HOfxXmlReader() override = default;

  // The SGML classification with the known leaves moved from the aggregate
  // names to the leaf names.
  void PreScan(const std::string& text) override;

 protected:
  bool IsLeafOnly(const std::string& name) const override;
};

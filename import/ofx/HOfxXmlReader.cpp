/*
 * Settles names that the base scan took for aggregates in favour of the fixed list of known
 * leaves.
 */
#include "import/ofx/HOfxXmlReader.h"

#include <vector>

void HOfxXmlReader::PreScan(const std::string& text) {
  HOfxSgmlReader::PreScan(text);
  // Collected first, because erasing inside the loop would invalidate its iterator.
  std::vector<std::string> known;
  for (const std::string& name : m_endTagNames)
    if (IsKnownOfxLeaf(name)) known.push_back(name);
  for (const std::string& name : known) {
    m_endTagNames.erase(name);
    m_leafNames.insert(name);
  }
}

bool HOfxXmlReader::IsLeafOnly(const std::string& name) const { return IsKnownOfxLeaf(name); }

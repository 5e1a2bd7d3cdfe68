/*
 * Implements a tree node with a name, a text, attributes and children grouped by name, and writes
 * the tree as XML or SGML. Attributes sit in numbered places, and m_Order lists these places and
 * the child groups as they were first recorded; kGroupEntry marks an entry as an index into
 * m_GroupNames. WriteSgml and GetDocumentOrder follow that list, while WriteXml writes the
 * attributes first and uses the list for the groups. A node owns its children and deletes them
 * with itself unless DetachChild has taken them out.
 */
#include "core/HTag.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

void WriteTabs(std::ostream& out, int depth) {
  for (int i = 0; i < depth; ++i) out << '\t';
}

// Writes the text with the four markup characters as entities.
void WriteEscaped(std::ostream& out, const std::string& text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&quot;"; break;
      default: continue;
    }
    // Copies the run since the last entity in one piece: for a<b it writes a, then the entity, and
    // the b goes out after the loop.
    out.write(text.data() + start, static_cast<std::streamsize>(i - start));
    out << entity;
    start = i + 1;
  }
  out.write(text.data() + start, static_cast<std::streamsize>(text.size() - start));
}

}  // namespace

HTag::HTag(const std::string& name) : m_Name(name), m_RecordOrder(true) {}

HTag::~HTag() {
  // Delete the subtree without recursion, so that a very deep tree cannot
  // exhaust the stack: each node's children are moved out before it dies.
  std::vector<HTag*> pending;
  for (auto& group : m_Children) {
    pending.insert(pending.end(), group.second.begin(), group.second.end());
    group.second.clear();
  }
  while (!pending.empty()) {
    HTag* node = pending.back();
    pending.pop_back();
    if (!node) continue;
    // With its groups emptied, the node's own destructor finds nothing left, so no child is
    // deleted twice.
    for (auto& group : node->m_Children) {
      pending.insert(pending.end(), group.second.begin(), group.second.end());
      group.second.clear();
    }
    delete node;
  }
}

// Takes ownership, so a child must be added once and to one parent. DetachChild finds the group by
// the child's name, so the name must not change while it is attached.
void HTag::AddChild(HTag* child) {
  if (!child) return;
  GetChildren(child->m_Name).push_back(child);
}

// Creates a missing group, even if no child follows, and records its place once. Adding children
// a, b, a gives the order a, b, with both a children in the first group.
HTag::ChildList& HTag::GetChildren(const std::string& name) {
  auto it = m_Children.find(name);
  if (it != m_Children.end()) return it->second;
  if (m_RecordOrder) {
    m_Order.push_back(kGroupEntry | static_cast<std::uint32_t>(m_GroupNames.size()));
    m_GroupNames.push_back(name);
  }
  return m_Children[name];
}

HTag* HTag::GetFirstChild(const std::string& name) const {
  auto it = m_Children.find(name);
  if (it == m_Children.end() || it->second.empty()) return nullptr;
  return it->second.front();
}

std::string HTag::GetChildText(const std::string& name) const {
  const HTag* child = GetFirstChild(name);
  return child ? child->m_Text : std::string();
}

// Hands the child back to the caller, who must delete it. The group stays, even when empty, so a
// later child of that name takes the old place.
bool HTag::DetachChild(HTag* child) {
  if (!child) return false;
  auto it = m_Children.find(child->m_Name);
  if (it == m_Children.end()) return false;
  auto pos = std::find(it->second.begin(), it->second.end(), child);
  if (pos == it->second.end()) return false;
  it->second.erase(pos);
  return true;
}

const std::string& HTag::GetAttribute(const std::string& name) const {
  // The rows of a table hold their attributes at the same places, and a
  // walk over them reads the same names row after row: each name is looked
  // for first at the place it was last found, on this thread, and searched
  // for only when another name (or none) is there.
  thread_local std::uint32_t lastPlaces[64] = {};
  const std::size_t size = name.size();
  // Picks a slot from the length, the middle byte and the last byte. For the name ID that is 2*31
  // + 68*7 + 68 = 606, and 606 % 64 is slot 30.
  const std::size_t slot =
      size == 0 ? 0
                : (size * 31 + static_cast<unsigned char>(name[size / 2]) * 7 +
                   static_cast<unsigned char>(name[size - 1])) % std::size(lastPlaces);
  std::uint32_t& last = lastPlaces[slot];
  // The place may have been stored for another tag, so it is checked against this tag's count,
  // name and presence before use.
  if (last < m_Attributes.Places()) {
    const HTagAttributes::Entry& entry = m_Attributes.AtPlace(last);
    if (entry.first == name && m_Attributes.PresentAt(last)) return entry.second;
  }
  auto it = m_Attributes.find(name);
  if (it == m_Attributes.end()) return EmptyText();
  // Turns the found entry into its place by pointer distance, which relies on the entries lying
  // side by side in memory.
  last = static_cast<std::uint32_t>(&*it - &m_Attributes.AtPlace(0));
  return it->second;
}

void HTag::SetAttribute(const std::string& name, const std::string& value) {
  // One search of the attributes: a value replaced keeps its entry, and so
  // does a removed name set again.
  if (m_Attributes.Set(name, value)) RecordAttributeOrder();
}

void HTag::RecordAttributeOrder() {
  // Runs right after Set has added an entry, which is taken to be the last place: with three
  // places the recorded entry is 2.
  if (m_RecordOrder) m_Order.push_back(static_cast<std::uint32_t>(m_Attributes.Places() - 1));
}

void HTag::SetAttribute(const std::string& name, int value) {
  SetAttribute(name, std::to_string(value));
}

void HTag::SetAttributeCopy(std::string name, std::string value) {
  if (m_Attributes.Set(std::move(name), std::move(value))) RecordAttributeOrder();
}

// m_Order keeps its entry for the place, so WriteSgml asks PresentAt before it writes an
// attribute.
void HTag::RemoveAttribute(const std::string& name) { m_Attributes.Erase(name); }

// Gives each recorded group name once, however many children it has, and lists emptied groups too.
HTag::OrderList HTag::GetDocumentOrder() const {
  OrderList order;
  order.reserve(m_Order.size());
  for (const std::uint32_t entry : m_Order) {
    if (entry & kGroupEntry)
      order.emplace_back(m_GroupNames[entry & ~kGroupEntry], kOrderChildGroup);
    else
      order.emplace_back(m_Attributes.AtPlace(entry).first, kOrderAttribute);
  }
  return order;
}

bool HTag::IsLeaf() const {
  if (!m_Attributes.empty()) return false;
  // GetChildren and DetachChild can leave empty groups, so the lists are checked and not just the
  // map.
  for (const auto& group : m_Children)
    if (!group.second.empty()) return false;
  return true;
}

void HTag::WriteXml(std::ostream& out, int mode, int depth) const {
  if (depth < 0) depth = 0;
  WriteTabs(out, depth);
  // A leaf gets an end tag in mode 0 and none in mode 1. m_Text is written only in this branch; a
  // tag with attributes or children puts out no text of its own.
  if (IsLeaf()) {
    if (mode == 0) {
      out << '<' << m_Name << '>';
      WriteEscaped(out, m_Text);
      out << "</" << m_Name << ">\n";
    } else if (mode == 1) {
      out << '<' << m_Name << '>';
      WriteEscaped(out, m_Text);
      out << '\n';
    }
    return;
  }
  out << '<' << m_Name;
  for (const auto& attribute : m_Attributes) {
    out << ' ' << attribute.first << "=\"";
    WriteEscaped(out, attribute.second);
    out << '"';
  }
  out << ">\n";
  // Groups are found through m_Order, so one created while m_RecordOrder is false is not written.
  for (const std::uint32_t entry : m_Order) {
    if (!(entry & kGroupEntry)) continue;
    auto it = m_Children.find(m_GroupNames[entry & ~kGroupEntry]);
    if (it == m_Children.end()) continue;
    for (const HTag* child : it->second) child->WriteXml(out, mode, depth + 1);
  }
  WriteTabs(out, depth);
  out << "</" << m_Name << ">\n";
}

void HTag::WriteSgml(std::ostream& out, int mode, int depth, bool indent) const {
  if (depth < 0) depth = 0;
  // Serves attributes as well, which become child elements here. In mode 1 with indenting,
  // attribute A with value 1 on a tag at depth 0 gives a line of one tab, the start tag A and the
  // 1.
  auto writeLeaf = [&](const std::string& name, const std::string& text, int at) {
    if (mode != 0 && mode != 1) return;
    if (indent) WriteTabs(out, at);
    out << '<' << name << '>' << text;
    if (mode == 0) out << "</" << name << '>';
    out << '\n';
  };
  if (IsLeaf()) {
    if (mode == 0 || mode == 1)
      writeLeaf(m_Name, m_Text, depth);
    else if (indent)
      WriteTabs(out, depth);
    return;
  }
  if (indent) WriteTabs(out, depth);
  out << '<' << m_Name << ">\n";
  for (const std::uint32_t entry : m_Order) {
    if (entry & kGroupEntry) {
      auto it = m_Children.find(m_GroupNames[entry & ~kGroupEntry]);
      if (it == m_Children.end()) continue;
      for (const HTag* child : it->second) child->WriteSgml(out, mode, depth + 1, indent);
    } else if (m_Attributes.PresentAt(entry)) {
      const HTagAttributes::Entry& attribute = m_Attributes.AtPlace(entry);
      writeLeaf(attribute.first, attribute.second, depth + 1);
    }
  }
  if (indent) WriteTabs(out, depth);
  out << "</" << m_Name << ">\n";
}

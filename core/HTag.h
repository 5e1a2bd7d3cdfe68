#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/HTagAttributes.h"

// One node of an element tree: a name, a text, named attributes and children
// grouped by name. The node remembers the order in which its child-name groups
// and its attributes first appeared, and its writers keep that order.
//
// A node owns its children: deleting a node deletes its whole subtree. Trees
// live on the heap; whoever creates a root (or receives one from a reader)
// deletes it. Nodes cannot be copied.
class HTag {
 public:
  // Kinds of the document-order entries.
  static constexpr int kOrderChildGroup = 0;
  static constexpr int kOrderAttribute = 1;

  using ChildList = std::vector<HTag*>;
  using ChildGroups = std::map<std::string, ChildList>;
  using AttributeMap = HTagAttributes;
  using OrderEntry = std::pair<std::string, int>;
  using OrderList = std::vector<OrderEntry>;

  explicit HTag(const std::string& name);
  virtual ~HTag();
  HTag(const HTag&) = delete;
  HTag& operator=(const HTag&) = delete;

  const std::string& GetName() const { return m_Name; }

  // The node's own text; a node with children or attributes does not write it.
  const std::string& GetText() const { return m_Text; }
  void SetText(const std::string& text) { m_Text = text; }

  // Appends the child to the group of its name (creating the group when the
  // name is new) and takes ownership of it. A null child is ignored.
  void AddChild(HTag* child);
  // The children of that name in the order they were added. A missing group
  // is created empty (and takes its place in the document order).
  ChildList& GetChildren(const std::string& name);
  // The first child of that name, or null; creates nothing.
  HTag* GetFirstChild(const std::string& name) const;
  // A copy of the first such child's text, or the empty text.
  std::string GetChildText(const std::string& name) const;
  // Takes the child out of its group without deleting it; the caller owns it
  // afterwards. The group remains. False (and nothing changed) when the child
  // is not a child of this node.
  bool DetachChild(HTag* child);

  // The attribute's value, or a shared empty text when it is missing.
  const std::string& GetAttribute(const std::string& name) const;
  bool HasAttribute(const std::string& name) const { return m_Attributes.count(name) != 0; }
  // Sets or replaces the attribute. The attribute keeps the place in the
  // document order where its name was first set on this node.
  void SetAttribute(const std::string& name, const std::string& value);
  void SetAttribute(const std::string& name, const char* value) {
    SetAttribute(name, std::string(value ? value : ""));
  }
  // The value written as a decimal integer without grouping.
  void SetAttribute(const std::string& name, int value);
  // Sets or replaces the attribute, taking the texts over.
  void SetAttributeCopy(std::string name, std::string value);
  // Makes room for that many more attributes (a writer that knows how many
  // it sets).
  void ReserveAttributes(std::size_t count) {
    m_Order.reserve(m_Order.size() + count);
    m_Attributes.reserve(m_Attributes.size() + count);
  }
  // Removes the attribute; neither writer writes it afterwards.
  void RemoveAttribute(const std::string& name);

  // Read access for code that walks a whole node.
  const AttributeMap& GetAttributes() const { return m_Attributes; }
  const ChildGroups& GetChildGroups() const { return m_Children; }
  // The document order: each child group and each attribute (a removed
  // one's included) by name, where it first appeared.
  OrderList GetDocumentOrder() const;
  // True when the node has neither children nor attributes.
  bool IsLeaf() const;

  // Writes the subtree as XML-like text: attributes inside the start tag,
  // children in document order, one TAB of indentation per depth level.
  // Mode 0 closes every leaf on its line; mode 1 writes leaves without end
  // tags; other modes write no leaves. "&", "<", ">" and '"' in texts and
  // attribute values are written as "&amp;", "&lt;", "&gt;" and "&quot;".
  void WriteXml(std::ostream& out, int mode, int depth) const;

  // Writes the subtree for an OFX request: attributes become leaf elements
  // interleaved with the children in document order. Mode 1 gives the SGML
  // form (leaves without end tags), mode 0 the element form with end tags;
  // other modes write no leaves. Indentation (one TAB per depth level) only
  // when indent is set. Names, values and texts are written as they stand.
  void WriteSgml(std::ostream& out, int mode, int depth, bool indent) const;

  // The node's text, also reachable directly.
  std::string m_Text;

 private:
  // A document-order entry: a child group (kGroupEntry with its index in
  // m_GroupNames) or an attribute (its place in m_Attributes).
  static constexpr std::uint32_t kGroupEntry = 0x80000000u;
  // Adds the document-order entry of an attribute that took a new place.
  void RecordAttributeOrder();

  ChildGroups m_Children;
  AttributeMap m_Attributes;
  std::vector<std::uint32_t> m_Order;
  // The child groups' names in the order the groups were made.
  std::vector<std::string> m_GroupNames;
  std::string m_Name;
  bool m_RecordOrder = true;
};

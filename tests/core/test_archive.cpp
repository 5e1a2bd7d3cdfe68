#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/HArchive.h"
#include "core/HClassFactory.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// Archived classes of the tests

// Counts the living objects of the test classes, to show that a failed read
// frees what it made.
int g_liveObjects = 0;
struct LiveCount {
  LiveCount() { ++g_liveObjects; }
  LiveCount(const LiveCount&) { ++g_liveObjects; }
  LiveCount& operator=(const LiveCount&) = default;
  ~LiveCount() { --g_liveObjects; }
};

// Exercises every typed operation.
class ArcLeaf : public ISerializable {
 public:
  static const HClassInfo& ClassInfo() {
    static const HClassInfo info("QmTestArcLeaf", 1, &ISerializable::ClassInfo);
    return info;
  }
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
  static ISerializable* Create(const ISerializable* prototype) {
    const auto* p = dynamic_cast<const ArcLeaf*>(prototype);
    return p ? new ArcLeaf(*p) : new ArcLeaf();
  }

  bool Write(HArchiveWriter& ar) const override {
    return ar.Write4ByteA(number) && ar.Write4ByteB(count) && ar.Write8ByteA(amount) && ar.Write8ByteB(big) &&
           ar.Write2ByteA(small) && ar.Write2ByteB(word) && ar.Write1ByteA(letter) && ar.Write1ByteB(octet) &&
           ar.WriteBool(flag) && ar.WriteText(text) && ar.WriteWideText(wide);
  }
  bool Read(HArchiveReader& ar) override {
    return ar.Read4ByteA(number) && ar.Read4ByteB(count) && ar.Read8ByteA(amount) && ar.Read8ByteB(big) &&
           ar.Read2ByteA(small) && ar.Read2ByteB(word) && ar.Read1ByteA(letter) && ar.Read1ByteB(octet) &&
           ar.ReadBool(flag) && ar.ReadText(text) && ar.ReadWideText(wide);
  }
  bool operator==(const ArcLeaf& o) const {
    return number == o.number && count == o.count && amount == o.amount && big == o.big && small == o.small &&
           word == o.word && letter == o.letter && octet == o.octet && flag == o.flag && text == o.text &&
           wide == o.wide;
  }

  std::int32_t number = 0;
  std::uint32_t count = 0;
  double amount = 0.0;
  std::int64_t big = 0;
  std::int16_t small = 0;
  std::uint16_t word = 0;
  char letter = 0;
  std::uint8_t octet = 0;
  bool flag = false;
  std::string text;
  std::u16string wide;
  LiveCount live;
};

// A node that owns its children and its leaf and refers to one other node.
class ArcNode : public ISerializable {
 public:
  static const HClassInfo& ClassInfo() {
    static const HClassInfo info("QmTestArcNode", 1, &ISerializable::ClassInfo);
    return info;
  }
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
  static ISerializable* Create(const ISerializable*) { return new ArcNode(); }

  ArcNode() = default;
  explicit ArcNode(std::string n) : name(std::move(n)) {}
  ~ArcNode() override {
    for (ISerializable* child : children) delete child;
    delete leaf;
  }
  ArcNode(const ArcNode&) = delete;
  ArcNode& operator=(const ArcNode&) = delete;

  bool Write(HArchiveWriter& ar) const override {
    if (!ar.WriteText(name) || !ar.Write4ByteB(static_cast<std::uint32_t>(children.size()))) return false;
    for (const ISerializable* child : children) {
      if (!ar.WriteObjectPointer(child)) return false;
    }
    return ar.WriteObjectPointer(link) && ar.WriteObjectPointer(leaf);
  }
  bool Read(HArchiveReader& ar) override {
    std::uint32_t n = 0;
    if (!ar.ReadText(name) || !ar.ReadCount(n, 4)) return false;
    children.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      ISerializable* child = nullptr;
      if (!ar.ReadOwnedObject(child)) return false;
      children.push_back(child);
    }
    return ar.ReadObjectRef(link) && ar.ReadOwnedObject(leaf);
  }

  std::string name;
  std::vector<ISerializable*> children;  // owned
  ArcNode* link = nullptr;               // not owned
  ArcLeaf* leaf = nullptr;               // owned
  LiveCount live;
};

// No members of its own.
class ArcPlain : public ISerializable {
 public:
  static const HClassInfo& ClassInfo() {
    static const HClassInfo info("QmTestArcPlain", 1, &ISerializable::ClassInfo);
    return info;
  }
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
  static ISerializable* Create(const ISerializable*) { return new ArcPlain(); }
  LiveCount live;
};

// A second plain class, for class numbering.
class ArcOther : public ArcPlain {
 public:
  static const HClassInfo& ClassInfo() {
    static const HClassInfo info("QmTestArcOther", 1, &ISerializable::ClassInfo);
    return info;
  }
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
};

// Described but never given a factory.
class ArcOrphan : public ArcPlain {
 public:
  static const HClassInfo& ClassInfo() {
    static const HClassInfo info("QmTestArcOrphan", 1, &ISerializable::ClassInfo);
    return info;
  }
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
};

// Its members cannot be written.
class ArcBroken : public ArcPlain {
 public:
  bool Write(HArchiveWriter&) const override { return false; }
};

void RegisterTestClasses() {
  static const bool registered = [] {
    bool ok = HClassFactory::Register("QmTestArcLeaf", &ArcLeaf::Create);
    ok = HClassFactory::Register("QmTestArcNode", &ArcNode::Create) && ok;
    ok = HClassFactory::Register("QmTestArcPlain", &ArcPlain::Create) && ok;
    return ok;
  }();
  ASSERT_TRUE(registered);
}

std::uint32_t IdOf(const char* name) { return HClassIdOfName(name); }

// ---------------------------------------------------------------------------
// Helpers

// Builds archive bytes by hand.
struct ArchiveBytes {
  Bytes b;
  ArchiveBytes& U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  ArchiveBytes& U16(std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  ArchiveBytes& Raw(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  ArchiveBytes& Text(const std::string& s) { return U32(static_cast<std::uint32_t>(s.size())).Raw(s); }
  ArchiveBytes& Header() { return Raw("ICWV").Text("0.1").U32(255); }
  ArchiveBytes& NewClass(const char* name, std::uint16_t number) {
    return U32(0xFFFFFFFEu).U32(IdOf(name)).U16(number);
  }
  ArchiveBytes& NewObject(std::uint16_t number) { return U32(0xFFFFFFFFu).U16(number); }
  ArchiveBytes& Ref(std::uint32_t n) { return U32(n); }
  // An ArcNode's members without children, link or leaf.
  ArchiveBytes& EmptyNode(const std::string& name) { return Text(name).U32(0).Ref(0).Ref(0); }
};

Bytes WriteArchiveBytes(const ISerializable* root, bool* ok = nullptr) {
  HMemoryArchiveWriter writer;
  bool written = writer.WriteArchive(root, 0);
  if (ok) *ok = written;
  return writer.GetBytes();
}

// True when both graphs have the same shape, the same values and the same
// sharing of objects.
bool SameGraph(const ISerializable* a, const ISerializable* b, std::map<const ISerializable*, const ISerializable*>& seen) {
  if (!a || !b) return a == b;
  auto it = seen.find(a);
  if (it != seen.end()) return it->second == b;
  if (a->GetClassName() != b->GetClassName()) return false;
  seen.emplace(a, b);
  if (const auto* la = dynamic_cast<const ArcLeaf*>(a)) return *la == *dynamic_cast<const ArcLeaf*>(b);
  if (const auto* na = dynamic_cast<const ArcNode*>(a)) {
    const auto* nb = dynamic_cast<const ArcNode*>(b);
    if (na->name != nb->name || na->children.size() != nb->children.size()) return false;
    for (std::size_t i = 0; i < na->children.size(); ++i) {
      if (!SameGraph(na->children[i], nb->children[i], seen)) return false;
    }
    return SameGraph(na->link, nb->link, seen) && SameGraph(na->leaf, nb->leaf, seen);
  }
  return true;
}

bool SameGraph(const ISerializable* a, const ISerializable* b) {
  std::map<const ISerializable*, const ISerializable*> seen;
  return SameGraph(a, b, seen);
}

volatile std::size_t g_touchedBytes = 0;

// Visits every object reachable from the root and touches its members; counts
// the objects. Links must lead to objects of the same graph.
std::size_t WalkGraph(const ISerializable* root) {
  std::set<const ISerializable*> owned;
  std::vector<const ISerializable*> links;
  std::vector<const ISerializable*> todo{root};
  std::size_t textBytes = 0;
  while (!todo.empty()) {
    const ISerializable* p = todo.back();
    todo.pop_back();
    if (!p) continue;
    EXPECT_TRUE(owned.insert(p).second) << "an object is owned twice";
    if (const auto* leaf = dynamic_cast<const ArcLeaf*>(p)) textBytes += leaf->text.size() + leaf->wide.size();
    if (const auto* node = dynamic_cast<const ArcNode*>(p)) {
      textBytes += node->name.size();
      for (const ISerializable* c : node->children) todo.push_back(c);
      todo.push_back(node->leaf);
      if (node->link) links.push_back(node->link);
    }
  }
  for (const ISerializable* l : links) EXPECT_TRUE(owned.count(l)) << "a link leads out of the graph";
  g_touchedBytes = g_touchedBytes + textBytes;
  return owned.size();
}

// A graph with nesting, shared leaves and links back to ancestors, to itself
// and forward to objects written later.
ArcNode* MakeRichGraph() {
  auto* root = new ArcNode("root");
  auto* a = new ArcNode("alpha");
  auto* b = new ArcNode("beta");
  auto* c = new ArcNode("gamma");
  root->children = {a, b, new ArcPlain()};
  a->children = {c, new ArcPlain()};
  root->leaf = new ArcLeaf();
  root->leaf->number = -42;
  root->leaf->count = 4000000000u;
  root->leaf->amount = 1234.5678;
  root->leaf->big = -9000000000000LL;
  root->leaf->small = -7;
  root->leaf->word = 65000;
  root->leaf->letter = 'Q';
  root->leaf->octet = 200;
  root->leaf->flag = true;
  root->leaf->text = "Bought 100 \"XYZ\" @ 12.50";
  root->leaf->wide = u"Gr\u00fc\u00dfe \u20ac";
  c->leaf = new ArcLeaf();
  c->leaf->text = "deep";
  root->link = c;  // forward: c is written inside a, before root's link
  a->link = root;  // back to an ancestor
  b->link = b;     // to itself
  c->link = b;     // to a sibling written later
  return root;
}

// A child that refers to its parent, reached through a sibling's link before
// the parent is written: the writer writes the child, and the parent inside
// it, where the link meets them, and the parent claims the child while the
// child is still being read.
ArcNode* MakeLinkBeforeOwnerGraph() {
  auto* root = new ArcNode("root");
  auto* a = new ArcNode("a");
  auto* p = new ArcNode("p");
  auto* x = new ArcNode("x");
  root->children = {a, p};
  p->children = {x};
  a->link = x;
  x->link = p;
  x->leaf = new ArcLeaf();
  x->leaf->text = "child";
  return root;
}

// ---------------------------------------------------------------------------
// Class ids, descriptions and the factory

TEST(ClassRegistry, ClassIdIsTheNameHash) {
  struct Case {
    std::string name;
    std::uint32_t id;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 108966},
      {"Database", 32943029},
      {"DBTable", 311658254},
      {"\xE9", 0xFFFFFFE9u},  // bytes count as signed
      {"a\xFF", 97u * 33u - 1u},
  };
  for (const Case& c : cases) EXPECT_EQ(HClassIdOfName(c.name), c.id) << c.name;
}

TEST(ClassRegistry, DescriptionsChainFromTheBase) {
  const HClassInfo& base = ISerializable::ClassInfo();
  EXPECT_EQ(base.GetName(), "ISerializable");
  EXPECT_EQ(base.GetVersion(), -1);
  EXPECT_EQ(base.GetBase(), nullptr);
  EXPECT_EQ(base.GetIdChain(), std::vector<std::uint32_t>{IdOf("ISerializable")});

  const HClassInfo& node = ArcNode::ClassInfo();
  EXPECT_EQ(node.GetVersion(), 1);
  EXPECT_EQ(node.GetClassId(), IdOf("QmTestArcNode"));
  EXPECT_EQ(node.GetIdChain(), (std::vector<std::uint32_t>{IdOf("ISerializable"), IdOf("QmTestArcNode")}));

  ArcNode object;
  EXPECT_EQ(&object.GetClassInfo(), &node);
  EXPECT_EQ(object.GetClassName(), "QmTestArcNode");
  EXPECT_EQ(object.GetTypeName(), "QmTestArcNode");
  EXPECT_EQ(object.GetClassId(), IdOf("QmTestArcNode"));
}

TEST(ClassRegistry, DescriptionsAreFoundByNameWhileTheyLive) {
  EXPECT_EQ(HClassInfo::Find("ISerializable"), &ISerializable::ClassInfo());
  EXPECT_EQ(HClassInfo::Find("QmTestScopedClass"), nullptr);
  {
    HClassInfo scoped("QmTestScopedClass", 3, &ISerializable::ClassInfo);
    EXPECT_EQ(HClassInfo::Find("QmTestScopedClass"), &scoped);
    {
      // A second description of a name does not replace the first.
      HClassInfo again("QmTestScopedClass", 4, nullptr);
      EXPECT_EQ(HClassInfo::Find("QmTestScopedClass"), &scoped);
    }
    EXPECT_EQ(HClassInfo::Find("QmTestScopedClass"), &scoped);
  }
  EXPECT_EQ(HClassInfo::Find("QmTestScopedClass"), nullptr);
  EXPECT_EQ(HClassInfo::Find("ISerializable"), &ISerializable::ClassInfo());
}

TEST(ClassRegistry, RegistrationsAreUniqueByNameAndId) {
  RegisterTestClasses();
  // "Ab" and "BA" have the same hash, and so do names that end in them.
  const std::string first = "QmTestCollideAb";
  const std::string second = "QmTestCollideBA";
  ASSERT_EQ(HClassIdOfName(first), HClassIdOfName(second));

  EXPECT_TRUE(HClassFactory::Register(first, &ArcPlain::Create));
  EXPECT_FALSE(HClassFactory::Register(first, &ArcNode::Create));
  EXPECT_FALSE(HClassFactory::Register(second, &ArcNode::Create));
  EXPECT_FALSE(HClassFactory::Register("QmTestNoFactory", nullptr));
  EXPECT_FALSE(HClassFactory::Register("", &ArcPlain::Create));

  // The first registration stands.
  ISerializable* made = HClassFactory::CreateById(HClassIdOfName(first));
  EXPECT_NE(dynamic_cast<ArcPlain*>(made), nullptr);
  delete made;
  EXPECT_EQ(HClassFactory::CreateByName(second), nullptr);

  EXPECT_TRUE(HClassFactory::Unregister(first));
  EXPECT_FALSE(HClassFactory::Unregister(first));
  EXPECT_FALSE(HClassFactory::IsRegistered(HClassIdOfName(first)));
  EXPECT_TRUE(HClassFactory::Register(second, &ArcNode::Create));
  made = HClassFactory::CreateByName(second);
  EXPECT_NE(dynamic_cast<ArcNode*>(made), nullptr);
  delete made;
  EXPECT_TRUE(HClassFactory::Unregister(second));
}

TEST(ClassRegistry, CreatesDefaultObjectsByIdOrNothing) {
  RegisterTestClasses();
  ISerializable* leaf = HClassFactory::CreateById(IdOf("QmTestArcLeaf"));
  ASSERT_NE(dynamic_cast<ArcLeaf*>(leaf), nullptr);
  EXPECT_EQ(*dynamic_cast<ArcLeaf*>(leaf), ArcLeaf());
  delete leaf;
  EXPECT_EQ(HClassFactory::CreateById(IdOf("QmTestArcOrphan")), nullptr);
  EXPECT_EQ(HClassFactory::CreateById(0), nullptr);
}

TEST(ClassRegistry, DestroyEmptiesTheRegistry) {
  RegisterTestClasses();
  // In a child process, so that the registrations of this process stay.
  EXPECT_EXIT(
      {
        HClassFactory::Destroy();
        bool ok = HClassFactory::CreateById(IdOf("QmTestArcPlain")) == nullptr &&
                  !HClassFactory::IsRegistered(IdOf("QmTestArcNode"));
        HClassFactory::Destroy();  // a second time is harmless
        ok = ok && HClassFactory::Register("QmTestArcPlain", &ArcPlain::Create);
        ISerializable* made = HClassFactory::CreateById(IdOf("QmTestArcPlain"));
        ok = ok && made != nullptr;
        delete made;
        _exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------
// Writing

TEST(ArchiveWriter, NullRootIsNineteenBytes) {
  bool ok = false;
  Bytes bytes = WriteArchiveBytes(nullptr, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(bytes, ArchiveBytes().Header().Ref(0).b);
  EXPECT_EQ(bytes.size(), 19u);
}

TEST(ArchiveWriter, ObjectsAreWrittenOnceAndClassesNumberedInOrder) {
  RegisterTestClasses();
  ArcPlain p1, p2;
  ArcOther o1;
  ArcLeaf l1;
  HMemoryArchiveWriter writer;
  EXPECT_TRUE(writer.WriteObjectRef(&p1, 0));
  EXPECT_TRUE(writer.WriteObjectRef(&p1, 0));
  EXPECT_TRUE(writer.WriteObjectRef(&p2, 0));
  EXPECT_TRUE(writer.WriteObjectRef(&o1, 0));
  EXPECT_TRUE(writer.WriteObjectRef(&l1, 0));
  EXPECT_TRUE(writer.WriteObjectRef(nullptr, 0));
  EXPECT_TRUE(writer.WriteObjectRef(&o1, 0));

  ArchiveBytes expected;
  expected.NewClass("QmTestArcPlain", 0)  // object 1
      .Ref(1)
      .NewObject(0)                       // object 2, same class
      .NewClass("QmTestArcOther", 1)      // object 3
      .NewClass("QmTestArcLeaf", 2);      // object 4, then its members
  HMemoryArchiveWriter members;
  ASSERT_TRUE(l1.Write(members));
  expected.b.insert(expected.b.end(), members.GetBytes().begin(), members.GetBytes().end());
  expected.Ref(0).Ref(3);
  EXPECT_EQ(writer.GetBytes(), expected.b);
}

TEST(ArchiveWriter, EachArchiveStartsWithEmptyTables) {
  RegisterTestClasses();
  ArcPlain plain;
  HMemoryArchiveWriter writer;
  ASSERT_TRUE(writer.WriteArchive(&plain, 7));
  ASSERT_TRUE(writer.WriteArchive(&plain, 7));
  Bytes one = ArchiveBytes().Header().NewClass("QmTestArcPlain", 0).b;
  Bytes two = one;
  two.insert(two.end(), one.begin(), one.end());
  EXPECT_EQ(writer.GetBytes(), two);
  EXPECT_EQ(writer.GetMode(), 7u);
  EXPECT_EQ(writer.GetName(), "");
}

TEST(ArchiveWriter, FailsWhenMembersCannotBeWrittenOrNestTooDeep) {
  RegisterTestClasses();
  ArcNode parent("p");
  parent.children.push_back(new ArcBroken());
  bool ok = true;
  WriteArchiveBytes(&parent, &ok);
  EXPECT_FALSE(ok);

  ArcNode chain("0");
  ArcNode* last = &chain;
  for (int i = 1; i <= HArchiveWriter::kMaxObjectDepth + 5; ++i) {
    auto* next = new ArcNode(std::to_string(i));
    last->children.push_back(next);
    last = next;
  }
  WriteArchiveBytes(&chain, &ok);
  EXPECT_FALSE(ok);
}

// ---------------------------------------------------------------------------
// Reading

TEST(ArchiveReader, GraphReadsBackWithItsSharing) {
  RegisterTestClasses();
  std::unique_ptr<ArcNode> original(MakeRichGraph());
  bool ok = false;
  Bytes bytes = WriteArchiveBytes(original.get(), &ok);
  ASSERT_TRUE(ok);

  HMemoryArchiveReader reader(bytes);
  ISerializable* root = nullptr;
  ASSERT_TRUE(reader.ReadArchive(root));
  std::unique_ptr<ISerializable> owner(root);
  EXPECT_TRUE(SameGraph(original.get(), root));
  EXPECT_FALSE(reader.Failed());

  auto* r = dynamic_cast<ArcNode*>(root);
  ASSERT_NE(r, nullptr);
  auto* a = dynamic_cast<ArcNode*>(r->children[0]);
  auto* b = dynamic_cast<ArcNode*>(r->children[1]);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->link, r);
  EXPECT_EQ(b->link, b);
  EXPECT_EQ(r->link, a->children[0]);
  EXPECT_EQ(r->leaf->wide, u"Gr\u00fc\u00dfe \u20ac");

  // Written again, the copy gives the same bytes.
  EXPECT_EQ(WriteArchiveBytes(root), bytes);
}

TEST(ArchiveReader, NullRootAndUnknownClassesReadAsNoObject) {
  RegisterTestClasses();
  HMemoryArchiveReader empty(ArchiveBytes().Header().Ref(0).b);
  ISerializable* root = reinterpret_cast<ISerializable*>(&empty);
  EXPECT_TRUE(empty.ReadArchive(root));
  EXPECT_EQ(root, nullptr);

  ArcOrphan orphan;
  bool ok = false;
  Bytes bytes = WriteArchiveBytes(&orphan, &ok);
  ASSERT_TRUE(ok);
  HMemoryArchiveReader reader(bytes);
  EXPECT_TRUE(reader.ReadArchive(root));
  EXPECT_EQ(root, nullptr);

  // A link to an object of an unknown class is no object either.
  ArchiveBytes linked;
  linked.Header().NewClass("QmTestArcNode", 0).Text("n").U32(1);
  linked.NewClass("QmTestArcOrphan", 1);  // owned child: unknown, no members
  linked.Ref(2).Ref(0);                   // link to it, no leaf
  HMemoryArchiveReader linkedReader(linked.b);
  ASSERT_TRUE(linkedReader.ReadArchive(root));
  std::unique_ptr<ISerializable> owner(root);
  auto* node = dynamic_cast<ArcNode*>(root);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->children.size(), 1u);
  EXPECT_EQ(node->children[0], nullptr);
  EXPECT_EQ(node->link, nullptr);
}

TEST(ArchiveReader, LinkMayCreateAnObjectThatIsOwnedLater) {
  RegisterTestClasses();
  // root(1) owns A(2) and, as its second child, B(3), which A's link created.
  ArchiveBytes a;
  a.Header().NewClass("QmTestArcNode", 0).Text("root").U32(2);
  a.NewObject(0).Text("A").U32(0);
  a.NewObject(0).EmptyNode("B");
  a.Ref(0);  // A's leaf
  a.Ref(3);  // root's second child: B
  a.Ref(1).Ref(0);
  HMemoryArchiveReader reader(a.b);
  ISerializable* root = nullptr;
  ASSERT_TRUE(reader.ReadArchive(root));
  std::unique_ptr<ISerializable> owner(root);
  auto* r = dynamic_cast<ArcNode*>(root);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->children.size(), 2u);
  auto* childA = dynamic_cast<ArcNode*>(r->children[0]);
  ASSERT_NE(childA, nullptr);
  EXPECT_EQ(childA->link, r->children[1]);
  EXPECT_EQ(r->link, r);
  EXPECT_EQ(WalkGraph(root), 3u);
}

TEST(ArchiveReader, ReferenceMetBeforeItsOwnerReadsBack) {
  RegisterTestClasses();
  std::unique_ptr<ArcNode> original(MakeLinkBeforeOwnerGraph());
  bool ok = false;
  Bytes bytes = WriteArchiveBytes(original.get(), &ok);
  ASSERT_TRUE(ok);

  // Each object is written where it is first met: x inside a's link, p inside
  // x's link, p's child a reference back to x.
  ArchiveBytes expected;
  expected.Header().NewClass("QmTestArcNode", 0).Text("root").U32(2);  // root(1)
  expected.NewObject(0).Text("a").U32(0);                              // a(2)
  expected.NewObject(0).Text("x").U32(0);                              // a's link: x(3)
  expected.NewObject(0).Text("p").U32(1).Ref(3).Ref(0).Ref(0);         // x's link: p(4), owning x
  expected.NewClass("QmTestArcLeaf", 1);                               // x's leaf(5)
  const auto* originalX = static_cast<const ArcNode*>(static_cast<const ArcNode*>(original->children[1])->children[0]);
  HMemoryArchiveWriter leafMembers;
  ASSERT_TRUE(originalX->leaf->Write(leafMembers));
  expected.b.insert(expected.b.end(), leafMembers.GetBytes().begin(), leafMembers.GetBytes().end());
  expected.Ref(0);          // a's leaf
  expected.Ref(4);          // root's second child: p
  expected.Ref(0).Ref(0);   // root's link and leaf
  EXPECT_EQ(bytes, expected.b);

  const int live = g_liveObjects;
  HMemoryArchiveReader reader(bytes);
  ISerializable* root = nullptr;
  ASSERT_TRUE(reader.ReadArchive(root));
  std::unique_ptr<ISerializable> owner(root);
  EXPECT_TRUE(SameGraph(original.get(), root));
  EXPECT_EQ(WalkGraph(root), 5u);
  EXPECT_EQ(g_liveObjects - live, 5);
  auto* r = dynamic_cast<ArcNode*>(root);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->children.size(), 2u);
  auto* a = dynamic_cast<ArcNode*>(r->children[0]);
  auto* p = dynamic_cast<ArcNode*>(r->children[1]);
  ASSERT_TRUE(a && p);
  ASSERT_EQ(p->children.size(), 1u);
  EXPECT_EQ(a->link, p->children[0]);
  EXPECT_EQ(a->link->link, p);

  // Written again, the copy gives the same bytes; every shorter input fails
  // and frees what it made.
  EXPECT_EQ(WriteArchiveBytes(root), bytes);
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    HMemoryArchiveReader cut(bytes.data(), length);
    EXPECT_EQ(cut.ReadArchive(), nullptr) << "length " << length;
    EXPECT_EQ(g_liveObjects - live, 5) << "length " << length;
  }
}

TEST(ArchiveReader, DamagedArchivesFailCleanly) {
  RegisterTestClasses();
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty input", {}});
  cases.push_back({"other mark", ArchiveBytes().Raw("ICWX").Text("0.1").U32(255).Ref(0).b});
  cases.push_back({"version longer than the input", ArchiveBytes().Raw("ICWV").U32(0xFFFFFFFFu).b});
  cases.push_back({"no root reference", ArchiveBytes().Header().b});
  cases.push_back({"root refers to an object not read", ArchiveBytes().Header().Ref(1).b});
  cases.push_back({"class number beyond the classes", ArchiveBytes().Header().NewClass("QmTestArcPlain", 1).b});
  cases.push_back({"negative class number", ArchiveBytes().Header().NewClass("QmTestArcPlain", 0xFFFF).b});
  cases.push_back({"new object before any class", ArchiveBytes().Header().NewObject(0).b});
  cases.push_back({"text longer than the input", ArchiveBytes().Header().NewClass("QmTestArcNode", 0).U32(0xFFFFFFF0u).b});
  cases.push_back({"child count beyond the input",
                   ArchiveBytes().Header().NewClass("QmTestArcNode", 0).Text("").U32(0x7FFFFFFF).Ref(0).Ref(0).b});
  {
    ArchiveBytes a;
    a.Header().NewClass("QmTestArcLeaf", 0).U32(1).U32(2).U32(0).U32(0).U32(0).U32(0).U16(0).U16(0);
    a.Raw("x").U16(0).U32(0).U32(0x40000000u);  // wide text count beyond the input
    cases.push_back({"wide text longer than the input", a.b});
  }
  cases.push_back({"object owns the object it is read within",
                   ArchiveBytes().Header().NewClass("QmTestArcNode", 0).Text("r").U32(1).Ref(1).Ref(0).Ref(0).b});
  {
    ArchiveBytes a;
    a.Header().NewClass("QmTestArcNode", 0).Text("r").U32(2).NewObject(0).EmptyNode("c").Ref(2).Ref(0).Ref(0);
    cases.push_back({"object owned twice", a.b});
  }
  {
    ArchiveBytes a;
    a.Header().NewClass("QmTestArcNode", 0).Text("r").U32(0).Ref(0).NewObject(0).EmptyNode("not a leaf");
    cases.push_back({"object of the wrong class", a.b});
  }
  {
    ArchiveBytes a;
    a.Header().NewClass("QmTestArcNode", 0).Text("r").U32(0).NewObject(0).EmptyNode("x").Ref(0);
    cases.push_back({"object that nothing owns", a.b});
  }
  {
    // X(2) is made by root's link and owns Z(3), which would own X in turn.
    ArchiveBytes a;
    a.Header().NewClass("QmTestArcNode", 0).Text("r").U32(0);
    a.NewObject(0).Text("X").U32(1);
    a.NewObject(0).Text("Z").U32(1).Ref(2).Ref(0).Ref(0);
    a.Ref(0).Ref(0);  // X's link and leaf
    a.Ref(0);         // root's leaf
    cases.push_back({"objects that would own each other", a.b});
  }
  {
    // X(2) is root's child; Q(3), made by X's link, claims X while X is read.
    ArchiveBytes a;
    a.Header().NewClass("QmTestArcNode", 0).Text("r").U32(1);
    a.NewObject(0).Text("X").U32(0);
    a.NewObject(0).Text("Q").U32(1).Ref(2).Ref(0).Ref(0);
    a.Ref(0);         // X's leaf
    a.Ref(0).Ref(0);  // root's link and leaf
    cases.push_back({"object owned by an object read inside it and by its maker", a.b});
  }
  {
    // Q(2), made by root's link, owns the root before the caller takes it.
    ArchiveBytes a;
    a.Header().NewClass("QmTestArcNode", 0).Text("r").U32(0);
    a.NewObject(0).Text("Q").U32(1).Ref(1).Ref(0).Ref(0);
    a.Ref(0);  // root's leaf
    cases.push_back({"root owned by an object read inside it", a.b});
  }
  {
    // X(2), made by root's link, owns Z(3); Y(4), made by Z's link, owns X;
    // X's second child would be Y, closing the circle X -> Z, Y -> X, X -> Y.
    ArchiveBytes a;
    a.Header().NewClass("QmTestArcNode", 0).Text("r").U32(0);
    a.NewObject(0).Text("X").U32(2);
    a.NewObject(0).Text("Z").U32(0);
    a.NewObject(0).Text("Y").U32(1).Ref(2).Ref(0).Ref(0);
    a.Ref(0);         // Z's leaf
    a.Ref(4);         // X's second child: Y
    a.Ref(0).Ref(0);  // X's link and leaf
    a.Ref(0);         // root's leaf
    cases.push_back({"objects that would own each other through a link", a.b});
  }
  {
    ArchiveBytes a;
    a.Header().NewClass("QmTestArcNode", 0).Text("r").U32(1).NewObject(0).EmptyNode("c").Ref(2).U32(0xFFFFFFFDu);
    cases.push_back({"reference number that is no object", a.b});
  }
  {
    ArchiveBytes a;
    a.Header().NewClass("QmTestArcNode", 0);
    for (int i = 0; i < 20000; ++i) a.Text("").U32(1).NewObject(0);
    cases.push_back({"nesting deeper than any writer writes", a.b});
  }

  const int live = g_liveObjects;
  for (const Case& c : cases) {
    HMemoryArchiveReader reader(c.bytes);
    auto* sentinel = reinterpret_cast<ISerializable*>(&reader);
    ISerializable* root = sentinel;
    EXPECT_FALSE(reader.ReadArchive(root)) << c.what;
    EXPECT_EQ(root, nullptr) << c.what;
    EXPECT_TRUE(reader.Failed()) << c.what;
    EXPECT_EQ(g_liveObjects, live) << c.what;
  }
}

TEST(ArchiveReader, EveryTruncationFails) {
  RegisterTestClasses();
  std::unique_ptr<ArcNode> original(MakeRichGraph());
  Bytes bytes = WriteArchiveBytes(original.get());
  const int live = g_liveObjects;
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    HMemoryArchiveReader reader(bytes.data(), length);
    EXPECT_EQ(reader.ReadArchive(), nullptr) << "length " << length;
    EXPECT_EQ(g_liveObjects, live) << "length " << length;
  }
}

TEST(ArchiveReader, TypedReadsCheckTheRestOfTheInput) {
  Bytes bytes = ArchiveBytes().Text("abc").Text("").U32(10).Raw("short").b;
  HMemoryArchiveReader reader(bytes);
  std::string text = "old";
  ASSERT_TRUE(reader.ReadText(text));
  EXPECT_EQ(text, "abc");
  ASSERT_TRUE(reader.ReadText(text));
  EXPECT_EQ(text, "");
  text = "kept";
  EXPECT_FALSE(reader.ReadText(text));
  EXPECT_EQ(text, "kept");
  EXPECT_TRUE(reader.Failed());
  // After a failure nothing more is read.
  std::uint8_t byte = 0;
  EXPECT_FALSE(reader.Read1ByteB(byte));
  EXPECT_EQ(reader.Remaining(), 5u);
  EXPECT_FALSE(reader.Eof());

  HMemoryArchiveReader counts(ArchiveBytes().U32(3).U32(0).U32(0).U32(0).U32(4).b);
  std::uint32_t n = 99;
  EXPECT_TRUE(counts.ReadCount(n, 4));  // three 4-byte items follow
  EXPECT_EQ(n, 3u);
  HMemoryArchiveReader tooMany(ArchiveBytes().U32(3).U32(0).U32(0).b);
  n = 99;
  EXPECT_FALSE(tooMany.ReadCount(n, 4));
  EXPECT_EQ(n, 99u);
}

// ---------------------------------------------------------------------------
// Fuzzed archives: each mutation reads back as a valid graph or fails cleanly
// (objects made while reading are freed; a leak checker or address sanitizer
// build shows any that are not).

void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

Bytes Mutate(const Bytes& base, std::mt19937& rng) {
  Bytes b = base;
  auto below = [&rng](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
  const int steps = 1 + static_cast<int>(rng() % 3);
  for (int s = 0; s < steps && !b.empty(); ++s) {
    switch (rng() % 6) {
      case 0:  // flip one bit
        b[below(b.size())] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        break;
      case 1:  // replace one byte
        b[below(b.size())] = static_cast<std::uint8_t>(rng());
        break;
      case 2:  // cut the end off
        b.resize(below(b.size()));
        break;
      case 3: {  // inflate a 4-byte value: lengths, counts, tags, numbers
        const std::uint32_t values[] = {0x7FFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u, 0xFFFFu, 0x10000u,
                                        static_cast<std::uint32_t>(b.size()), 1, 2, 3, 5, 8, 13};
        PutU32(b, below(b.size()), values[rng() % std::size(values)]);
        break;
      }
      case 4: {  // insert bytes
        Bytes extra(1 + below(8));
        for (auto& x : extra) x = static_cast<std::uint8_t>(rng());
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(below(b.size() + 1)), extra.begin(), extra.end());
        break;
      }
      default: {  // remove a few bytes
        std::size_t at = below(b.size());
        std::size_t n = std::min<std::size_t>(1 + below(8), b.size() - at);
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
        break;
      }
    }
  }
  return b;
}

TEST(ArchiveReader, FuzzedArchivesReadValidGraphsOrFail) {
  RegisterTestClasses();
  std::unique_ptr<ArcNode> original(MakeRichGraph());
  const Bytes base = WriteArchiveBytes(original.get());
  std::unique_ptr<ArcNode> linkFirst(MakeLinkBeforeOwnerGraph());
  const Bytes linkFirstBase = WriteArchiveBytes(linkFirst.get());

  int failed = 0;
  int read = 0;
  const int live = g_liveObjects;
  auto check = [&](const Bytes& bytes) {
    HMemoryArchiveReader reader(bytes);
    ISerializable* root = nullptr;
    if (!reader.ReadArchive(root)) {
      EXPECT_EQ(root, nullptr);
      ++failed;
    } else {
      ++read;
      // Everything made belongs to the graph, and the graph to its root.
      EXPECT_EQ(static_cast<int>(WalkGraph(root)), g_liveObjects - live);
      delete root;
    }
    EXPECT_EQ(g_liveObjects, live);
  };

  // Every byte changed once.
  for (std::size_t i = 0; i < base.size(); ++i) {
    Bytes b = base;
    b[i] ^= 0xFF;
    check(b);
  }
  // Random mutations, the same on every run.
  std::mt19937 rng(20240611u);
  for (int i = 0; i < 3000; ++i) check(Mutate(base, rng));
  // The same for a graph whose objects are claimed while they are read.
  for (std::size_t i = 0; i < linkFirstBase.size(); ++i) {
    Bytes b = linkFirstBase;
    b[i] ^= 0xFF;
    check(b);
  }
  for (int i = 0; i < 1000; ++i) check(Mutate(linkFirstBase, rng));

  EXPECT_GT(failed, 1000);
  EXPECT_GT(read, 0);
}

}  // namespace

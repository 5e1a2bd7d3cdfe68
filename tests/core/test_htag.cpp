/*
 * Checks the HTag tree node through the XML and SGML text it writes and through its lookups. Small
 * helpers build leaves and capture a writer's output, which is compared with exact strings. The
 * randomized tests apply the same changes to a node and to plain standard containers, then require
 * both to agree. Nodes passed to AddChild belong to their parent from then on, so the tests delete
 * only roots and detached nodes. The order of calls on a node matters, because SGML output follows
 * the order in which names first arrived.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/HTag.h"

namespace {

// The caller gets a bare heap pointer and must hand it to AddChild or delete it.
HTag* Leaf(const std::string& name, const std::string& text) {
  HTag* tag = new HTag(name);
  tag->SetText(text);
  return tag;
}

// Mode 0, the default, closes leaves with an end tag; mode 1 leaves that tag out.
std::string Xml(const HTag& tag, int mode = 0) {
  std::ostringstream out;
  tag.WriteXml(out, mode, 0);
  return out.str();
}

std::string Sgml(const HTag& tag, int mode, bool indent) {
  std::ostringstream out;
  tag.WriteSgml(out, mode, 0, indent);
  return out.str();
}

}  // namespace

TEST(HTag, XmlWriterIndentsChildrenAndClosesLeaves) {
  HTag root("Database");
  HTag* table = new HTag("table");
  table->AddChild(Leaf("x", "1"));
  table->AddChild(Leaf("x", "2"));
  root.AddChild(table);
  EXPECT_EQ(Xml(root),
            "<Database>\n"
            "\t<table>\n"
            "\t\t<x>1</x>\n"
            "\t\t<x>2</x>\n"
            "\t</table>\n"
            "</Database>\n");
  // Mode 1 leaves have no end tag; other modes write no leaves (the
  // indentation stays).
  EXPECT_EQ(Xml(root, 1), "<Database>\n\t<table>\n\t\t<x>1\n\t\t<x>2\n\t</table>\n</Database>\n");
  // The five tabs are two for each of the two skipped leaves plus one for the closing table tag.
  EXPECT_EQ(Xml(root, 2), "<Database>\n\t<table>\n\t\t\t\t\t</table>\n</Database>\n");
}

// The late second A joins the first A's group and is written ahead of B, although it was added
// after B.
TEST(HTag, ChildrenOfOneNameStayTogetherInOrderOfFirstAppearance) {
  HTag root("r");
  root.AddChild(Leaf("A", "1"));
  root.GetChildren("C");  // an empty group takes its place but writes nothing
  root.AddChild(Leaf("B", "1"));
  root.AddChild(Leaf("A", "2"));
  EXPECT_EQ(Xml(root), "<r>\n\t<A>1</A>\n\t<A>2</A>\n\t<B>1</B>\n</r>\n");

  const auto& order = root.GetDocumentOrder();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0].first, "A");
  EXPECT_EQ(order[1].first, "C");
  EXPECT_EQ(order[2].first, "B");
  // This call finds the group made earlier, so the order still has three entries afterwards.
  EXPECT_TRUE(root.GetChildren("C").empty());
  EXPECT_EQ(root.GetDocumentOrder().size(), 3u);
}

// The names are set as b then a, the reverse of alphabetical order, so the two writers have to
// disagree.
TEST(HTag, AttributesAreSortedInXmlAndInSetOrderInSgml) {
  HTag node("n");
  node.SetAttribute("b", "2");
  node.SetAttribute("a", "1");
  EXPECT_EQ(Xml(node), "<n a=\"1\" b=\"2\">\n</n>\n");
  EXPECT_EQ(Sgml(node, 1, true), "<n>\n\t<b>2\n\t<a>1\n</n>\n");

  // Setting again replaces the value and keeps the first place.
  node.SetAttribute("b", "3");
  EXPECT_EQ(Sgml(node, 0, false), "<n>\n<b>3</b>\n<a>1</a>\n</n>\n");

  node.RemoveAttribute("b");
  EXPECT_EQ(node.GetAttribute("b"), "");
  EXPECT_EQ(Xml(node), "<n a=\"1\">\n</n>\n");
  EXPECT_EQ(Sgml(node, 1, false), "<n>\n<a>1\n</n>\n");
  // The removed name kept its place in the order, so b comes back ahead of a instead of going to
  // the end.
  node.SetAttribute("b", "4");
  EXPECT_EQ(Sgml(node, 1, false), "<n>\n<b>4\n<a>1\n</n>\n");

  // The integer overload stores decimal text, which the ordinary string lookup then returns.
  node.SetAttribute("n", -42);
  EXPECT_EQ(node.GetAttribute("n"), "-42");
  node.SetAttributeCopy("c", "copy");
  EXPECT_EQ(node.GetAttribute("c"), "copy");
}

// Seeded random sets, replacements and removals in any name order: the node's
// lookups and both writers agree with a small model of the attribute rules
// (values by name; the document order takes a name when it is first set, and
// keeps it through removal).
TEST(HTag, AttributesFollowTheirRulesUnderRandomSetsAndRemovals) {
  const std::vector<std::string> names = {"a", "zeta", "m", "b", "a_long_attribute_name", "k", "c", "y"};
  // A fixed seed makes the generator repeat the same numbers, so a seed and step in a failure
  // message can be replayed.
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 random(seed);
    HTag node("row");
    std::map<std::string, std::string> values;
    std::vector<std::string> order;
    for (int step = 0; step < 40; ++step) {
      const std::string& name = names[random() % names.size()];
      // Kinds 0 and 1 set text through the two setters, 2 sets an integer and 3 removes. With
      // eight names and forty steps, names are often replaced, removed and set again.
      const int kind = static_cast<int>(random() % 4);
      // Short values and values too long for a string's own room.
      const std::string value = std::string(1 + random() % 24, static_cast<char>('a' + step % 26));
      const int number = static_cast<int>(random() % 1000) - 500;
      if (kind == 3) {
        // The name may never have been set, in which case the removal must do nothing. The model's
        // order list is left alone because a removed name keeps its place.
        node.RemoveAttribute(name);
        values.erase(name);
      } else {
        if (kind == 0)
          node.SetAttribute(name, value);
        else if (kind == 1)
          node.SetAttributeCopy(name, value);
        else
          node.SetAttribute(name, number);
        values[name] = kind == 2 ? std::to_string(number) : value;
        // Only a first set adds the name; a replacement or a set after removal finds it already
        // listed.
        if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
      }

      // A node without attributes is a leaf.
      std::string xml = "<row></row>\n";
      std::string sgml = xml;
      if (!values.empty()) {
        xml = "<row";
        // A std::map is walked in key order, which gives the sorted attributes the XML writer
        // should produce.
        for (const auto& [key, text] : values) xml += " " + key + "=\"" + text + "\"";
        xml += ">\n</row>\n";
        sgml = "<row>\n";
        // The list also holds removed names, so those without a current value are skipped.
        for (const std::string& key : order)
          if (values.count(key)) sgml += "<" + key + ">" + values[key] + "</" + key + ">\n";
        sgml += "</row>\n";
      }
      // A mismatch ends the test at once, since later steps would only build on a state that has
      // already diverged.
      ASSERT_EQ(Xml(node), xml) << "seed " << seed << " step " << step;
      ASSERT_EQ(Sgml(node, 0, false), sgml) << "seed " << seed << " step " << step;
      ASSERT_EQ(node.GetAttributes().size(), values.size());
      for (const std::string& key : names) {
        EXPECT_EQ(node.HasAttribute(key), values.count(key) != 0);
        EXPECT_EQ(node.GetAttribute(key), values.count(key) ? values[key] : std::string());
      }
    }
  }
}

// Lookups that go from row to row, as a walk over a table's rows does: the
// rows hold the names at different places (set in other orders), some
// removed and set again, some missing, and each lookup gives that row's own
// value whatever row was read before it, on this thread or another.
TEST(HTag, LookupsAlternatingBetweenRowsOfOtherLayoutsGiveEachRowsOwnValues) {
  const std::vector<std::string> names = {"acct_id", "trans_id", "trans_change_date", "trans_restored_from",
                                          "sym_name", "a", "b", "trans_dttrade", "lock_id", "x_y"};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    std::vector<std::unique_ptr<HTag>> rows;
    std::vector<std::map<std::string, std::string>> models;
    for (int r = 0; r < 6; ++r) {
      rows.push_back(std::make_unique<HTag>("element"));
      models.emplace_back();
      std::vector<std::string> order = names;
      // Shuffling per row puts the same name at a different place in each row, so a position
      // remembered from one row is often wrong for the next.
      std::shuffle(order.begin(), order.end(), random);
      for (const std::string& name : order) {
        // Kind 0 leaves the name out, 1 sets and removes it, 2 sets, removes and sets it again
        // with a longer value, and 3 and 4 simply set it. The model follows step by step.
        const unsigned kind = random() % 5;
        if (kind == 0) continue;  // missing
        const std::string value = name + "-" + std::to_string(r) + "-" + std::to_string(random() % 100);
        rows.back()->SetAttribute(name, value);
        models.back()[name] = value;
        if (kind == 1 || kind == 2) {
          rows.back()->RemoveAttribute(name);
          models.back().erase(name);
        }
        if (kind == 2) {
          rows.back()->SetAttribute(name, value + "again");
          models.back()[name] = value + "again";
        }
      }
    }
    // The generator is passed in so that each thread draws from its own; rows and models are
    // captured by reference and only read. A failed ASSERT here returns from the lambda, not from
    // the test.
    auto check = [&](std::mt19937& steps) {
      for (int step = 0; step < 400; ++step) {
        const size_t r = steps() % rows.size();
        const std::string& name = names[steps() % names.size()];
        auto found = models[r].find(name);
        ASSERT_EQ(rows[r]->GetAttribute(name), found == models[r].end() ? std::string() : found->second)
            << "seed " << seed << " row " << r << " " << name;
      }
    };
    std::mt19937 steps(seed * 7);
    check(steps);
    // Another thread's lookups keep their own places.
    std::thread other([&] {
      std::mt19937 otherSteps(seed * 11);
      check(otherSteps);
    });
    // The thread uses this scope's variables by reference, so it must finish before they go away.
    // Joining here also means the two threads never look up at the same time.
    other.join();
    // Continues this thread's sequence, now that another thread has read the same rows in a
    // different order.
    check(steps);
  }
}

// Attributes set, removed and set again among child groups: the document
// order holds each group and each attribute name once, where it first came
// (a removed attribute's entry stays), and the SGML writer interleaves the
// present attributes with the groups in that order.
TEST(HTag, DocumentOrderInterleavesGroupsAndAttributesUnderRandomChanges) {
  // Attribute and group names do not overlap, so a tag in the expected text can come from only one
  // of them.
  const std::vector<std::string> names = {"B", "a_long_attribute_name", "A", "c", "Z"};
  const std::vector<std::string> groups = {"G", "F"};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    HTag node("N");
    std::vector<std::pair<std::string, int>> order;
    std::map<std::string, std::string> values;
    std::map<std::string, std::vector<std::string>> children;
    for (int step = 0; step < 30; ++step) {
      const int kind = static_cast<int>(random() % 3);
      const std::string value = std::to_string(step);
      if (kind == 2) {
        const std::string& group = groups[random() % groups.size()];
        node.AddChild(Leaf(group, value));
        // This has to run before the next line, whose operator[] creates the group's entry; the
        // other way round, the group would never be added to the order.
        if (!children.count(group)) order.emplace_back(group, HTag::kOrderChildGroup);
        children[group].push_back(value);
        continue;
      }
      const std::string& name = names[random() % names.size()];
      if (kind == 1) {
        node.RemoveAttribute(name);
        values.erase(name);
        continue;
      }
      node.SetAttribute(name, value);
      values[name] = value;
      // The kind is part of the pair, so an attribute is matched only against earlier attributes.
      if (std::find(order.begin(), order.end(), std::make_pair(name, int{HTag::kOrderAttribute})) == order.end())
        order.emplace_back(name, HTag::kOrderAttribute);
    }
    ASSERT_EQ(node.GetDocumentOrder(), order) << "seed " << seed;
    std::string sgml = "<N>\n";
    // A group writes its whole list of children at the place where its first child arrived, and an
    // attribute writes its latest value if it has one.
    for (const auto& [name, kind] : order) {
      if (kind == HTag::kOrderChildGroup)
        for (const std::string& text : children[name]) sgml += "<" + name + ">" + text + "\n";
      else if (values.count(name))
        sgml += "<" + name + ">" + values[name] + "\n";
    }
    sgml += "</N>\n";
    // A node left with no children and no attributes is written on a single line, which the
    // expected text built above does not describe.
    if (!node.IsLeaf()) EXPECT_EQ(Sgml(node, 1, false), sgml) << "seed " << seed;
  }
}

// Quotes are escaped in element text as well as in attribute values, so "q" becomes &quot;q&quot;
// in both places.
TEST(HTag, XmlWriterEscapesMarkupInTextsAndValues) {
  HTag root("r");
  root.SetAttribute("note", "say \"hi\" & <go> now");
  root.AddChild(Leaf("t", "a<b & c>d \"q\""));
  EXPECT_EQ(Xml(root),
            "<r note=\"say &quot;hi&quot; &amp; &lt;go&gt; now\">\n"
            "\t<t>a&lt;b &amp; c&gt;d &quot;q&quot;</t>\n"
            "</r>\n");
  // Names are written as they stand; so is plain text.
  HTag plain("plain");
  plain.SetText("nothing special");
  EXPECT_EQ(Xml(plain, 1), "<plain>nothing special\n");
}

// The ampersand and angle brackets pass through unchanged in both modes; mode 0 only adds the end
// tag.
TEST(HTag, SgmlWriterKeepsTextsAsTheyStand) {
  HTag root("MEMO");
  root.SetText("A&B <c>");
  EXPECT_EQ(Sgml(root, 1, true), "<MEMO>A&B <c>\n");
  EXPECT_EQ(Sgml(root, 0, true), "<MEMO>A&B <c></MEMO>\n");
}

TEST(HTag, TextOfANodeWithChildrenOrAttributesIsNotWritten) {
  HTag root("r");
  root.SetText("hidden");
  root.AddChild(Leaf("c", "shown"));
  EXPECT_EQ(Xml(root), "<r>\n\t<c>shown</c>\n</r>\n");
  EXPECT_EQ(Sgml(root, 1, false), "<r>\n<c>shown\n</r>\n");

  // One attribute is enough to stop the node from being a leaf, even without children, and its
  // text is then dropped.
  HTag attributed("a");
  attributed.SetText("hidden");
  attributed.SetAttribute("k", "v");
  EXPECT_EQ(Xml(attributed), "<a k=\"v\">\n</a>\n");
}

TEST(HTag, SgmlWriterGivesTheOfxRequestText) {
  // A sign-on request with its fields set as attributes, and a statement
  // request with nested aggregates.
  HTag ofx("OFX");
  HTag* signon = new HTag("SIGNONMSGSRQV1");
  HTag* sonrq = new HTag("SONRQ");
  sonrq->SetAttribute("DTCLIENT", "20090105120000");
  sonrq->SetAttribute("USERID", "trader");
  sonrq->SetAttribute("USERPASS", "secret");
  sonrq->SetAttribute("LANGUAGE", "ENG");
  HTag* fi = new HTag("FI");
  fi->SetAttribute("ORG", "Broker & Co");
  fi->SetAttribute("FID", "1234");
  // Adding FI between LANGUAGE and APPID puts it there in the output, since attributes and child
  // groups share one order.
  sonrq->AddChild(fi);
  sonrq->SetAttribute("APPID", "QWIN");
  sonrq->SetAttribute("APPVER", "1700");
  signon->AddChild(sonrq);
  ofx.AddChild(signon);
  HTag* invst = new HTag("INVSTMTMSGSRQV1");
  HTag* trnrq = new HTag("INVSTMTTRNRQ");
  trnrq->SetAttribute("TRNUID", "1001");
  HTag* stmtrq = new HTag("INVSTMTRQ");
  HTag* acct = new HTag("INVACCTFROM");
  acct->SetAttribute("BROKERID", "broker.com");
  acct->SetAttribute("ACCTID", "X-1");
  stmtrq->AddChild(acct);
  HTag* inctran = new HTag("INCTRAN");
  inctran->SetAttribute("DTSTART", "20090101");
  inctran->SetAttribute("INCLUDE", "Y");
  stmtrq->AddChild(inctran);
  // Set after both children, so it is written below them. Moving this line up would change the
  // expected text.
  stmtrq->SetAttribute("INCPOS", "Y");
  trnrq->AddChild(stmtrq);
  invst->AddChild(trnrq);
  ofx.AddChild(invst);

  EXPECT_EQ(Sgml(ofx, 1, true),
            "<OFX>\n"
            "\t<SIGNONMSGSRQV1>\n"
            "\t\t<SONRQ>\n"
            "\t\t\t<DTCLIENT>20090105120000\n"
            "\t\t\t<USERID>trader\n"
            "\t\t\t<USERPASS>secret\n"
            "\t\t\t<LANGUAGE>ENG\n"
            "\t\t\t<FI>\n"
            "\t\t\t\t<ORG>Broker & Co\n"
            "\t\t\t\t<FID>1234\n"
            "\t\t\t</FI>\n"
            "\t\t\t<APPID>QWIN\n"
            "\t\t\t<APPVER>1700\n"
            "\t\t</SONRQ>\n"
            "\t</SIGNONMSGSRQV1>\n"
            "\t<INVSTMTMSGSRQV1>\n"
            "\t\t<INVSTMTTRNRQ>\n"
            "\t\t\t<TRNUID>1001\n"
            "\t\t\t<INVSTMTRQ>\n"
            "\t\t\t\t<INVACCTFROM>\n"
            "\t\t\t\t\t<BROKERID>broker.com\n"
            "\t\t\t\t\t<ACCTID>X-1\n"
            "\t\t\t\t</INVACCTFROM>\n"
            "\t\t\t\t<INCTRAN>\n"
            "\t\t\t\t\t<DTSTART>20090101\n"
            "\t\t\t\t\t<INCLUDE>Y\n"
            "\t\t\t\t</INCTRAN>\n"
            "\t\t\t\t<INCPOS>Y\n"
            "\t\t\t</INVSTMTRQ>\n"
            "\t\t</INVSTMTTRNRQ>\n"
            "\t</INVSTMTMSGSRQV1>\n"
            "</OFX>\n");

  // The element form of the same request, without indentation.
  HTag* detached = ofx.GetFirstChild("SIGNONMSGSRQV1");
  // Detaching hands the node back to the caller. The unique_ptr takes it over so that it is freed
  // once, and the parent no longer deletes it.
  ASSERT_TRUE(ofx.DetachChild(detached));
  std::unique_ptr<HTag> owned(detached);
  EXPECT_EQ(Sgml(*owned, 0, false),
            "<SIGNONMSGSRQV1>\n"
            "<SONRQ>\n"
            "<DTCLIENT>20090105120000</DTCLIENT>\n"
            "<USERID>trader</USERID>\n"
            "<USERPASS>secret</USERPASS>\n"
            "<LANGUAGE>ENG</LANGUAGE>\n"
            "<FI>\n"
            "<ORG>Broker & Co</ORG>\n"
            "<FID>1234</FID>\n"
            "</FI>\n"
            "<APPID>QWIN</APPID>\n"
            "<APPVER>1700</APPVER>\n"
            "</SONRQ>\n"
            "</SIGNONMSGSRQV1>\n");
  // The detached group stays, empty, and writes nothing.
  EXPECT_TRUE(ofx.GetChildren("SIGNONMSGSRQV1").empty());
  EXPECT_EQ(ofx.GetDocumentOrder().front().first, "SIGNONMSGSRQV1");
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // prefix: the text goes straight from OFX to the second group.
  EXPECT_EQ(Sgml(ofx, 1, false).rfind("<OFX>\n<INVSTMTMSGSRQV1>\n", 0), 0u);
}

TEST(HTag, LookupsOfMissingNamesGiveEmptyResultsAndCreateNothing) {
  HTag root("r");
  root.AddChild(Leaf("a", "first"));
  root.AddChild(Leaf("a", "second"));
  EXPECT_EQ(root.GetChildText("a"), "first");
  // GetFirstChild and the lookups after it must not add a group for an unknown name, as
  // GetChildren does. The order size and group count checked below would show it.
  EXPECT_EQ(root.GetFirstChild("missing"), nullptr);
  EXPECT_EQ(root.GetChildText("missing"), "");
  EXPECT_EQ(root.GetAttribute("missing"), "");
  EXPECT_FALSE(root.HasAttribute("missing"));
  EXPECT_EQ(root.GetDocumentOrder().size(), 1u);
  EXPECT_EQ(root.GetChildGroups().count("missing"), 0u);

  // A node that is not a child changes nothing.
  HTag stranger("a");
  // The stranger has the same name as an existing group, so DetachChild has to match the node
  // itself and not its name.
  EXPECT_FALSE(root.DetachChild(&stranger));
  EXPECT_FALSE(root.DetachChild(nullptr));
  EXPECT_EQ(root.GetChildren("a").size(), 2u);
  // A null child is ignored: neither an entry nor a crash may result.
  root.AddChild(nullptr);
  EXPECT_EQ(root.GetChildren("a").size(), 2u);
}

// Each new node is added to the one before it, making a single chain 200000 levels deep. The root
// owns the whole chain, so one delete has to free it, which needs a loop or a list of pending
// nodes in place of nested destructor calls.
TEST(HTag, DeletingAVeryDeepTreeDoesNotRecurse) {
  auto* root = new HTag("r");
  HTag* node = root;
  for (int i = 0; i < 200000; ++i) {
    HTag* child = new HTag("d");
    node->AddChild(child);
    node = child;
  }
  delete root;  // would exhaust the stack if deletion recursed
  // Reaching this line is the result being tested; a stack overflow would have ended the process
  // before it.
  SUCCEED();
}

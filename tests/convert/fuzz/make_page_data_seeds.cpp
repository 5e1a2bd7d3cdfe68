// Writes the seeds of the page-data fuzzer: page-data archives of the test
// writer, with groups whose pairs split, notes, alerts and questionable
// downloads; and texts for the XML reader's fuzzer.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "tests/convert/OldPageDataWriter.h"

// Builds a small graph of groups, pairs, items and texts in local objects, packs it with the test
// writer and writes three archives into the first folder: a full one, one holding a single note
// and one with no objects. With a second folder it also writes short XML texts there. The graph is
// joined by plain pointers to locals, so those objects must live until the archives are written.
// Without a folder argument it prints the usage and returns 2.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s seed-folder [xml-seed-folder]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // A negative used is kept as given while the quantity becomes 1, so o3 gets quantity 1 and used
  // -1; otherwise both are the same, as the 15 of c1.
  auto item = [](const char* id, int type, int year, double price, double used, double commission) {
    oldpages::Item i;
    i.transId = id;
    i.oldType = type;
    i.date = HDateTime(year, 3, 1).GetValue();
    i.unitPrice = price;
    i.quantity = used < 0 ? 1 : used;
    i.used = used;
    i.commission = commission;
    return i;
  };
  oldpages::Item close = item("c1", 1, 2010, 12, 15, 3);
  oldpages::Item buyBack = item("c2", 3, 2010, 8, 5, 1);
  oldpages::Item expiry = item("c3", 13, 2010, 0, 2, 0);
  oldpages::Item o1 = item("o1", 0, 2008, 10, 10, 2);
  oldpages::Item o2 = item("o2", 0, 2009, 10, 5, 2);
  oldpages::Item o3 = item("o3", 0, 2009, 10, -1, 2);
  oldpages::Item o4 = item("o4", 2, 2010, 11, 5, 1);
  oldpages::Item o5 = item("o5", 10, 2010, 1.5, 2, 1);
  // One close of 15 is spread over several opens: o1 uses 10 and o2 uses 5, which add up to 15,
  // and o3 comes on top with its negative used.
  oldpages::Pair split;
  split.quantity = 10;
  split.lt = 15.5;
  split.close = &close;
  split.opens = {&o1, &o2, &o3};
  oldpages::Pair shortPair;
  shortPair.symbol = "MSFT";
  shortPair.id = 2;
  shortPair.quantity = 5;
  shortPair.close = &buyBack;
  shortPair.opens = {&o4};
  oldpages::Pair expired;
  expired.symbol = "IBM  100320C00100000";
  expired.id = 3;
  expired.close = &expiry;
  expired.opens = {&o5};
  oldpages::Group group;
  group.pairs = {{"IBM", &split}, {"MSFT", &shortPair}, {expired.symbol, &expired}};
  group.counter = 3;
  oldpages::Text notes(true, "notes");
  oldpages::Text alerts(false, "alerts");
  oldpages::Questionable questionable;
  questionable.entries = {{"1", {&notes}}};
  oldpages::PageData full;
  full.objects = {{1, &group}, {2, &alerts}, {3, &questionable}};
  oldpages::PageData small;
  small.objects = {{7, &notes}};
  oldpages::PageData empty;
  oldpages::WriteFile(folder + "/group.bk2", oldpages::WriteArchive(full));
  oldpages::WriteFile(folder + "/notes.bk2", oldpages::WriteArchive(small));
  oldpages::WriteFile(folder + "/empty.bk2", oldpages::WriteArchive(empty));

  // Client-list texts for the XML reader's fuzzer, when a second folder is
  // given.
  if (argc > 2) {
    const std::string xmlFolder = argv[2];
    std::filesystem::create_directories(xmlFolder, error);
    // The texts cover an escaped ampersand, an empty element, loose text between elements, nested
    // entities (b expands to a twice, so "xx"), CDATA, a comment and a processing instruction.
    const char* texts[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Clients><ProClientInfo id=\"1\"><FirstName>Ann</FirstName>"
        "<LastName>Lee &amp; Co</LastName><SSN>1</SSN><username>ann</username></ProClientInfo>text"
        "<ProClientInfo><FirstName/></ProClientInfo></Clients>\n",
        "<r>only text</r>",
        "<!DOCTYPE r [<!ENTITY a \"x\"><!ENTITY b \"&a;&a;\">]><r><c>&b;</c><d><![CDATA[<x>]]></d></r>",
        "<a><b><c><d>1</d></c></b><!-- note --><?pi x?></a>",
    };
    int n = 0;
    for (const char* text : texts) {
      // Going through a string leaves the closing zero byte out of the seed.
      const std::string t(text);
      oldpages::WriteFile(xmlFolder + "/seed" + std::to_string(++n) + ".xml",
                          std::vector<std::uint8_t>(t.begin(), t.end()));
    }
  }
  return 0;
}

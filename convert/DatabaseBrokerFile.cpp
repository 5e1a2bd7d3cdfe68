// The broker list file ("brk.xml") read into the old database's broker_table
// (Database::ImportBrokerFile).
#include <fstream>
#include <memory>
#include <vector>

#include "convert/DBTable.h"
#include "convert/Database.h"
#include "core/HChunkBuffer.h"
#include "core/HTag.h"
#include "core/HTagReader.h"
#include "platform/MessageBox.h"

namespace qmconvert {

namespace {

constexpr const char* kBrokerTable = "broker_table";
constexpr std::size_t kReadBlock = 1024;
// A broker list is a few hundred kilobytes; a file beyond this is not one.
constexpr std::size_t kMaxBrokerFileSize = 32u * 1024u * 1024u;

void Tell(const char* text) {
  platform::PresentMessage(text, platform::ApplicationTitle(), platform::kMbOk | platform::kMbIconError);
}

}  // namespace

bool Database::ImportBrokerFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    Tell("Error Importing! brk.xml not found");
    return false;
  }
  HChunkBuffer text;
  std::vector<char> block(kReadBlock);
  bool tooLarge = false;
  // A short last read sets the stream's fail state but still delivers its bytes, so gcount
  // decides: 2500 bytes arrive as 1024, 1024 and 452. A file of exactly 2048 ends with a read of 0
  // bytes.
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    if (text.GetSize() + static_cast<std::size_t>(got) > kMaxBrokerFileSize) {
      tooLarge = true;
      break;
    }
    text.Append(block.data(), static_cast<std::size_t>(got));
  }

  std::unique_ptr<HTag> root;
  // Reaching the end also sets the fail state, so bad() is asked instead, which tells a real read
  // error from a normal end.
  if (!tooLarge && !in.bad()) {
    HTagReader reader;
    root.reset(reader.Parse(text));
  }
  if (!root) {
    Tell("There was an error importing brk.xml file");
    return false;
  }

  DBTable* brokers = GetTable(kBrokerTable);
  if (brokers == nullptr) return true;
  for (HTag* table : root->GetChildren("table")) {
    if (table->GetAttribute("name") != kBrokerTable) continue;
    // Clearing happens per "table" tag: of two broker tables without clear="no", the second wipes
    // the rows of the first. The comparison is exact, so "No" clears too.
    if (table->GetAttribute("clear") != "no") brokers->Clear();
    for (HTag* element : table->GetChildren("element")) brokers->Insert(*element);
  }
  return true;
}

}  // namespace qmconvert

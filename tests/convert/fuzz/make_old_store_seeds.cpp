// Writes the seeds of the old database fuzzers: the hand-worked archives and
// archives of the test writer (into the first folder), and packed block sets
// of one table (into the second).
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/convert/OldStoreFixtures.h"
#include "tests/convert/OldStoreWriter.h"

namespace {

void Put(const std::filesystem::path& folder, const std::string& name, const oldstore::Bytes& bytes) {
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::filesystem::path archives = argv[1], blocks = argv[2];
  std::filesystem::create_directories(archives);
  std::filesystem::create_directories(blocks);
  Put(archives, "null_root.bk", oldstore::NullRootFile());
  Put(archives, "schema_node.bk", oldstore::SchemaNodeFile());
  Put(archives, "one_trade.bk", oldstore::OneTradeFile());
  Put(archives, "five_tables_3.bk", oldstore::WriteArchive(oldstore::FiveTables(3)));
  Put(archives, "five_tables_70.bk", oldstore::WriteArchive(oldstore::FiveTables(70)));

  for (int trades : {1, 63, 70, 200}) {
    oldstore::Table table{"trans_table", "", 0, 0, oldstore::TransSchema(), {}, {}};
    std::vector<oldstore::Bytes> records;
    for (int i = 0; i < trades; ++i) records.push_back(oldstore::TradeRecord((i * 37) % 1000, "S"));
    oldstore::Bytes set;
    for (const auto& [number, block] : oldstore::PackBlocks(table, records)) set.insert(set.end(), block.begin(), block.end());
    Put(blocks, "trades_" + std::to_string(trades) + ".blocks", set);
  }
  return 0;
}

// The conversion library's old storage engine: loading a database file of
// the previous version (plain and enciphered the older way) and inserting
// trades in random key order.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "bench/BenchCheck.h"
#include "convert/ConvertClasses.h"
#include "convert/DBTable.h"
#include "convert/Database.h"
#include "tests/convert/OldStoreWriter.h"

namespace {

// Returns only after the stream is destroyed, so the file is flushed and closed before the caller
// opens it. Truncation replaces a leftover file of the same name, and binary mode keeps the bytes
// unaltered.
std::string WriteOldFile(const std::string& name, const oldstore::Bytes& bytes) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

// The file is built once, before timing. Each iteration loads it into a new Database, so creating
// and destroying the tables counts towards the measured time.
void BM_OldDatabaseLoad(benchmark::State& state) {
  const int trades = static_cast<int>(state.range(0));
  const bool enciphered = state.range(1) != 0;
  oldstore::Bytes bytes = oldstore::WriteArchive(oldstore::FiveTables(trades));
  if (enciphered) bytes = oldstore::LegacyEncipher(bytes, qmconvert::GetOldFilePassphrase());
  // The suffix keeps the two variants apart: 10000 trades give qm_bench_old_10000.bk or
  // qm_bench_old_10000_legacy.bk.
  const std::string path = WriteOldFile("qm_bench_old_" + std::to_string(trades) + (enciphered ? "_legacy" : "") + ".bk", bytes);
  for (auto _ : state) {
    qmconvert::Database db;
    db.InitTables();
    if (!db.Load(path)) qmbench::Refused(state, "load failed");
    benchmark::DoNotOptimize(db.GetTable("trans_table"));
  }
  // The throughput counts the file's size as written, after any enciphering.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
  std::filesystem::remove(path);
}
BENCHMARK(BM_OldDatabaseLoad)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

void BM_OldTableInsert(benchmark::State& state) {
  const int trades = static_cast<int>(state.range(0));
  // The fixed seed gives every run the same keys in the same order, so timings stay comparable.
  std::mt19937 random(7);
  std::vector<oldstore::Bytes> records;
  // Keys range from 0 to 999999 and may repeat. Building the records here keeps that cost out of
  // the timing.
  for (int i = 0; i < trades; ++i) records.push_back(oldstore::TradeRecord(static_cast<int>(random() % 1000000), "IBM"));
  for (auto _ : state) {
    qmconvert::Database db;
    db.InitTables();
    qmconvert::DBTable& table = *db.GetTable("trans_table");
    for (const oldstore::Bytes& r : records) table.InsertRecord(r.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * trades);
}
BENCHMARK(BM_OldTableInsert)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

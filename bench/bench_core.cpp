// Speed of the helpers every screen, import and export leans on.
#include <benchmark/benchmark.h>

#include <sstream>

#include "core/HChunkBuffer.h"
#include "core/HTable.h"
#include "core/HTag.h"
#include "core/HTagReader.h"
#include "core/TextConv.h"

// Times amount formatting, text-to-number conversion, numeric sorting and tag-text parsing. Larger
// inputs are built before the timed loop, and each result goes to DoNotOptimize so the compiler
// cannot drop the work. The cases share no state.
static void BM_FormatAmount(benchmark::State& state) {
  double v = 1234567.891;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatAmount(v, 2, false));
    // A changing value keeps each pass from formatting the same number.
    v += 0.01;
  }
}
BENCHMARK(BM_FormatAmount);

static void BM_StrToDouble(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(StrToDouble("$1,234,567.891"));
}
BENCHMARK(BM_StrToDouble);

static void BM_SortByNumber(benchmark::State& state) {
  HTable base;
  // Scatters the keys: rows 0, 1 and 2 get 0.5, 7919.5 and 5831.5. From row 10007 on they repeat,
  // so the larger size also sorts duplicates.
  for (int i = 0; i < state.range(0); ++i) base.push_back({std::to_string((i * 7919) % 10007) + ".5", "x"});
  for (auto _ : state) {
    // Each pass needs an unsorted copy; the copying is timed too.
    HTable t = base;
    t.Sort(0, true, kSortNumber);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_SortByNumber)->Arg(1000)->Arg(100000);

static void BM_ReadTagText(benchmark::State& state) {
  std::ostringstream text;
  text << "<Database>\n\t<table name=\"trans_table\" clear=\"yes\">\n";
  for (int i = 0; i < state.range(0); ++i)
    text << "\t\t<element trans_id=\"" << i << "\" sym_name=\"IBM\" trans_qty=\"100.000000\" ></element>\n";
  text << "\t</table>\n</Database>\n";
  std::string s = text.str();
  for (auto _ : state) {
    HChunkBuffer buffer;
    buffer.Append(s.data(), s.size());
    HTagReader reader;
    std::unique_ptr<HTag> tree;
    benchmark::DoNotOptimize(reader.Parse(buffer, tree));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_ReadTagText)->Arg(10000);

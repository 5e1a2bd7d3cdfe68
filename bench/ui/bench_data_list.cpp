// The report list with a year of trades: SetData of 100,000 rows of 20
// cells, then a sort by a number column, each against copying the row table
// alone (the least any fill can cost). Runs on the offscreen platform.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>

#include "bench/BenchSize.h"
#include "core/HTable.h"
#include "ui/controls/GDataListCtrl.h"

namespace {

const int kRows = qmbench::Size(100000, 400);
constexpr int kCells = 20;

// Reads the clock when called, so it has to directly follow the step being measured.
double SecondsOf(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

HTable MakeRows() {
  HTable rows;
  // The fixed seed repeats the same cells on each run with the same C library, so timings stay
  // comparable.
  std::srand(7);
  for (int r = 0; r < kRows; ++r) {
    HRow row;
    row.push_back(std::to_string(100000 + r));
    for (int c = 1; c < kCells; ++c) {
      // The cell's index modulo 4 sets its content: 1 symbol, 2 whole number, 3 decimal, 0 date.
      // Row r = 12 gets the date 04/12/2004.
      switch (c % 4) {
        case 0: row.push_back("0" + std::to_string(1 + r % 9) + "/1" + std::to_string(r % 10) + "/2004 10:00:00"); break;
        case 1: row.push_back("SYM" + std::to_string(std::rand() % 5000)); break;
        case 2: row.push_back(std::to_string(std::rand() % 100000)); break;
        // Values lie between -10000 and 9999.99, and to_string writes six decimals: a draw of
        // 876544 gives "-1234.560000".
        default: row.push_back(std::to_string((std::rand() % 2000000 - 1000000) / 100.0)); break;
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const HTable rows = MakeRows();
  GDataListCtrl list;
  for (int column = 0; column < kCells - 1; ++column) {
    // Column n is typed for cell n + 1, because cell 0 holds the row's number and gets no column:
    // column 0 is text for cell 1, column 3 a date for cell 4. Hence kCells - 1 columns, and any
    // change to MakeRows must be matched here.
    const int kind = column % 4 == 3 ? kSortDate : column % 4 == 0 ? kSortText : column % 4 == 1 ? kSortInteger : kSortNumber;
    list.InsertColumn(column, QString("Column %1").arg(column), Qt::AlignLeft, 80, kind);
  }
  list.resize(1000, 600);
  list.show();

  auto start = std::chrono::steady_clock::now();
  // The copy is kept until the end, where its size is checked, so its destruction falls outside
  // the timing.
  HTable copy = rows;
  const double copySeconds = SecondsOf(start);

  start = std::chrono::steady_clock::now();
  list.SetData(rows);
  const double setSeconds = SecondsOf(start);

  // Column 2 holds numbers such as "-1234.56".
  start = std::chrono::steady_clock::now();
  list.SortByHeader(2, true);
  const double sortSeconds = SecondsOf(start);

  std::printf("rows %d x %d cells: copy of the table %.3f s\n", kRows, kCells, copySeconds);
  std::printf("SetData %.3f s (%.1f x the copy), sort by a number column %.3f s (%.1f x the copy)\n", setSeconds,
              setSeconds / copySeconds, sortSeconds, sortSeconds / copySeconds);
  std::printf("together %.3f s (target under 0.5 s)\n", setSeconds + sortSeconds);
  // The exit code tells whether the copy and the list hold all rows; a missed time target does not
  // change it.
  return copy.size() == rows.size() && list.GetCount() == kRows ? 0 : 1;
}

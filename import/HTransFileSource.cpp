#include "import/HTransFileSource.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/TextConv.h"
#include "model/transactions/TransRecord.h"

namespace {

// Heading prefix -> transaction column. Searched in the map's (byte) order;
// the first prefix that begins the lowered heading decides.
const std::map<std::string, std::string>& HeadingPrefixes() {
  static const std::map<std::string, std::string> prefixes = {
      {"acc", "acct_id"},
      {"act", "trans_action"},
      {"am", "trans_total"},
      {"basis", "trans_baseadj"},
      {"com", "trans_commission"},
      {"date s", "trans_dtsettle"},
      {"date t", "trans_dttrade"},
      {"date_s", "trans_dtsettle"},
      {"date_t", "trans_dttrade"},
      {"des", "sym_desc"},
      {"ex", "trans_exassadj"},
      {"fed", "trans_fed_tax"},
      {"fx", "trans_fx"},
      {"id", "trans_note_id"},
      {"mis", "trans_misc_fee"},
      {"not", "trans_note_user"},
      {"pr", "trans_unitprice"},
      {"q", "trans_qty"},
      {"sec", "trans_sec_fee"},
      {"sym", "sym_name"},
      {"trade da", "trans_dttrade"},
      {"trade_da", "trans_dttrade"},
  };
  return prefixes;
}

// Whole headings that other programs write for a column of their own name.
std::string ReplaceWholeHeading(const std::string& heading) {
  const std::string lowered = ToLower(heading);
  if (lowered == "security") return "Symbol";
  if (lowered == "type") return "Acti";
  if (lowered == "date") return "Date Transacted";
  return heading;
}

// Files of fewer lines are read without making memory ready first.
constexpr std::size_t kReserveFromLines = 10000;

std::size_t CountLines(HTextSource& source) {
  constexpr std::size_t kPiece = 32 * 1024;
  std::size_t lines = 0;
  for (std::size_t at = 0; at < source.GetSize(); at += kPiece) {
    const std::string piece = source.Substring(at, kPiece);
    lines += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
  }
  return lines + 1;
}

// Memory for a burst of allocations of the calling thread, made ready at
// once: blocks small enough to come from the thread's own heap are taken,
// their pages filled in by the system in one call each, and given back all
// but the last, so they stay with the heap (one free stretch that the next
// allocations are cut from) until the reserve ends.
class HeapReserve {
 public:
  explicit HeapReserve(std::size_t bytes) {
    if (bytes == 0) return;
    constexpr std::size_t kBlock = 60 * 1024;
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    std::vector<void*> blocks;
    blocks.reserve(bytes / kBlock + 1);
    for (std::size_t taken = 0; taken < bytes; taken += kBlock) {
      void* block = std::malloc(kBlock);
      if (!block) break;
      blocks.push_back(block);
    }
    // Neighbouring blocks are filled in as one stretch.
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> stretches;
    for (void* block : blocks) {
      const auto begin = reinterpret_cast<std::uintptr_t>(block);
      if (!stretches.empty() && begin >= stretches.back().second && begin - stretches.back().second <= 64)
        stretches.back().second = begin + kBlock;
      else
        stretches.emplace_back(begin, begin + kBlock);
    }
    for (const auto& [from, to] : stretches) {
      const std::uintptr_t first = (from + page - 1) / page * page;
      const std::uintptr_t last = to / page * page;
      if (last > first) madvise(reinterpret_cast<void*>(first), last - first, kPopulateWrite);
    }
    if (!blocks.empty()) {
      m_Last = blocks.back();
      blocks.pop_back();
    }
    for (void* block : blocks) std::free(block);
  }
  ~HeapReserve() { std::free(m_Last); }
  HeapReserve(const HeapReserve&) = delete;
  HeapReserve& operator=(const HeapReserve&) = delete;

 private:
  // Filling in pages for writing (where the system knows it; elsewhere the
  // call does nothing and the pages fill as they are first written).
#ifdef MADV_POPULATE_WRITE
  static constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
  static constexpr int kPopulateWrite = 23;
#endif
  void* m_Last = nullptr;
};

}  // namespace

HTransFileSource::HTransFileSource(HLineReader* reader) : HDataSource(reader) {
  m_Captions = HeadingPrefixes();
  m_RequiredColumns = {"trans_dttrade", "trans_type", "sym_name", "trans_qty", "trans_unitprice"};
  SetSchema("trans_schema");
  // The importer builds each transaction row in the room of its file row
  // (HTransImporter::BuildRowsTaking): every row gets that room when read.
  if (m_Reader) m_Reader->SetRowCapacity(TransColumnCount);
}

HTransFileSource::~HTransFileSource() = default;

bool HTransFileSource::Load(HTextSource& source) {
  m_ErrorKind = 0;
  // A large file's rows take much fresh memory at once: it is made ready in
  // one step, which costs the system far less than a fault on every page as
  // the rows fill it.
  const std::size_t lines = CountLines(source);
  HeapReserve reserve(lines >= kReserveFromLines
                          ? lines * (TransColumnCount * sizeof(std::string) + 2 * sizeof(void*)) + source.GetSize()
                          : 0);
  try {
    return HDataSource::Load(source);
  } catch (ErrorCode code) {
    m_ErrorKind = code;
    return false;
  }
}

void HTransFileSource::ReadHeadings(HRow& row) {
  bool anyFitted = false;
  for (size_t i = 0; i < row.size(); ++i) {
    const std::string heading = ReplaceWholeHeading(row[i]);
    const std::string lowered = ToLower(heading);
    bool recognised = false;
    for (const auto& [prefix, column] : m_Captions) {
      if (lowered.compare(0, prefix.size(), prefix) != 0) continue;
      anyFitted = true;
      recognised = m_Columns.emplace(column, static_cast<int>(i)).second;
      break;
    }
    if (!recognised) m_Columns.emplace("extra " + heading, static_cast<int>(i));
  }
  row.clear();
  // A heading row of which nothing fitted still offers every column, after
  // the file's own fields.
  if (!anyFitted) {
    int next = static_cast<int>(m_Columns.size());
    for (const auto& [prefix, column] : m_Captions)
      if (m_Columns.emplace(column, next).second) ++next;
  }
}

void HTransFileSource::OnRow(HRow& row) {
  if (IsDroppedSingleField(row)) return;
  if (m_RowCount == 0) {
    m_RowCount = 1;
    ReadHeadings(row);
  } else {
    if (row.size() < m_Columns.size()) row.resize(m_Columns.size());
    m_DataRows.push_back(std::move(row));
  }
  ++m_RowCount;
}

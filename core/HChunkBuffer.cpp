#include "core/HChunkBuffer.h"

#include <algorithm>
#include <cstring>

#include <sys/mman.h>

#include "core/TextConv.h"
#include "core/WorkerThreads.h"

// ---------------------------------------------------------------------------
// HChunkBuffer

namespace {

// The longest run of blocks, and the size from which a run is mapped (and
// made present in one step) instead of taken from the heap.
constexpr std::size_t kMostBlocksPerRun = 256;
constexpr std::size_t kMappedRunBytes = 64 * 1024;

}  // namespace

HChunkBuffer::Run::Run(std::size_t bytes) : m_bytes(bytes) {
  if (bytes >= kMappedRunBytes) {
    void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapped != MAP_FAILED) {
      m_data = static_cast<char*>(mapped);
      m_mapped = true;
      return;
    }
  }
  m_data = new char[bytes];
}

HChunkBuffer::Run::~Run() {
  if (!m_data) return;
  if (m_mapped)
    ::munmap(m_data, m_bytes);
  else
    delete[] m_data;
}

HChunkBuffer::Run::Run(Run&& other) noexcept
    : m_data(other.m_data), m_bytes(other.m_bytes), m_mapped(other.m_mapped) {
  other.m_data = nullptr;
}

HChunkBuffer::~HChunkBuffer() { Clear(); }

void HChunkBuffer::AddChunk() {
  constexpr std::size_t kBlockBytes = kChunkSize + 1;
  if (m_RunRoom == 0) {
    // Each run as long as all before it together, up to the limit.
    m_RunBlocks = std::min(kMostBlocksPerRun, std::max<std::size_t>(1, m_Chunks.size()));
    m_Runs.emplace_back(m_RunBlocks * kBlockBytes);
    m_RunRoom = m_RunBlocks;
  }
  char* block = m_Runs.back().Data() + (m_RunBlocks - m_RunRoom) * kBlockBytes;
  --m_RunRoom;
  block[0] = 0;
  block[kChunkSize] = 0;
  m_Chunks.push_back(block);
  m_Room = kChunkSize;
}

void HChunkBuffer::Seek(std::size_t position) {
  m_Position = position;
  m_ChunkIndex = position / kChunkSize;
  m_Offset = position % kChunkSize;
  m_Chunk = m_ChunkIndex < m_Chunks.size() ? m_Chunks[m_ChunkIndex] : nullptr;
}

void HChunkBuffer::Step() {
  ++m_Position;
  if (++m_Offset == kChunkSize) {
    m_Offset = 0;
    ++m_ChunkIndex;
    m_Chunk = m_ChunkIndex < m_Chunks.size() ? m_Chunks[m_ChunkIndex] : nullptr;
  }
}

char HChunkBuffer::CurrentChar() const {
  if (m_Position >= m_Size || !m_Chunk) return 0;
  return m_Chunk[m_Offset];
}

char HChunkBuffer::NextChar() {
  Step();
  return CurrentChar();
}

char HChunkBuffer::ReadChar() {
  char c = CurrentChar();
  Step();
  return c;
}

const char* HChunkBuffer::GetPointer(std::size_t position) const {
  if (position > m_Size) return nullptr;
  std::size_t index = position / kChunkSize;
  if (index >= m_Chunks.size()) return nullptr;
  return m_Chunks[index] + position % kChunkSize;
}

const char* HChunkBuffer::GetRun(std::size_t position, std::size_t& count) const {
  count = 0;
  if (position >= m_Size) return nullptr;
  const std::size_t index = position / kChunkSize;
  if (index >= m_Chunks.size()) return nullptr;
  const std::size_t offset = position % kChunkSize;
  count = std::min(kChunkSize - offset, m_Size - position);
  return m_Chunks[index] + offset;
}

std::string HChunkBuffer::Substring(std::size_t position, std::size_t length) const {
  std::string result;
  if (length == 0 || position >= m_Size) return result;
  length = std::min(length, m_Size - position);
  result.reserve(length);
  while (length > 0) {
    std::size_t index = position / kChunkSize;
    std::size_t offset = position % kChunkSize;
    std::size_t take = std::min(length, kChunkSize - offset);
    result.append(m_Chunks[index] + offset, take);
    position += take;
    length -= take;
  }
  return result;
}

void HChunkBuffer::Append(const char* characters, std::size_t count) {
  if (count == 0 || !characters) return;
  m_Size += count;
  if (m_Chunks.empty()) AddChunk();
  while (count > 0) {
    char* last = m_Chunks.back();
    std::size_t used = kChunkSize - m_Room;
    if (m_Room > count) {
      std::memcpy(last + used, characters, count);
      m_Room -= count;
      last[used + count] = 0;
      break;
    }
    std::memcpy(last + used, characters, m_Room);
    characters += m_Room;
    count -= m_Room;
    m_Room = 0;
    // A full block is always followed by a fresh one, so that stepping past
    // its last character finds the next block.
    AddChunk();
  }
  // The position's block may only now exist.
  if (!m_Chunk && m_ChunkIndex < m_Chunks.size()) m_Chunk = m_Chunks[m_ChunkIndex];
}

void HChunkBuffer::WriteTo(std::ostream& out) const {
  std::size_t left = m_Size;
  for (const auto& block : m_Chunks) {
    if (left == 0) break;
    std::size_t take = std::min(left, kChunkSize);
    out.write(block, static_cast<std::streamsize>(take));
    left -= take;
  }
}

void HChunkBuffer::Clear() {
  m_Chunks.clear();
  m_Runs.clear();
  m_RunRoom = 0;
  m_RunBlocks = 0;
  m_Size = 0;
  m_Room = 0;
  m_Position = 0;
  m_ChunkIndex = 0;
  m_Offset = 0;
  m_Chunk = nullptr;
}

// ---------------------------------------------------------------------------
// HLineReader

namespace {

// Calls onLine(begin, end) for each line of the text's stretch [from, to),
// without its line feed. The text is taken a piece at a time (small enough
// for the allocator to hand the same memory back for every piece); a line
// that runs past a piece's end is carried into the next one. A line feed at
// the very end starts no further line.
template <class OnLine>
void EachLine(const HTextSource& source, std::size_t from, std::size_t to, OnLine&& onLine) {
  constexpr std::size_t kPiece = 32 * 1024;
  std::string carried;
  for (std::size_t at = from; at < to;) {
    const std::string piece = source.Substring(at, std::min(kPiece, to - at));
    if (piece.empty()) break;
    at += piece.size();
    const char* text = piece.data();
    const char* end = text + piece.size();
    while (text < end) {
      const char* feed = static_cast<const char*>(std::memchr(text, '\n', static_cast<std::size_t>(end - text)));
      if (!feed) {
        carried.append(text, end);
        break;
      }
      if (carried.empty()) {
        onLine(text, feed);
      } else {
        carried.append(text, feed);
        onLine(carried.data(), carried.data() + carried.size());
        carried.clear();
      }
      text = feed + 1;
    }
  }
  if (!carried.empty()) onLine(carried.data(), carried.data() + carried.size());
}

// The position just after the first line feed at or after the position;
// the text's size when there is none.
std::size_t AfterLineFeed(const HTextSource& source, std::size_t position) {
  constexpr std::size_t kWindow = 4096;
  const std::size_t size = source.GetSize();
  while (position < size) {
    const std::string window = source.Substring(position, kWindow);
    const std::size_t feed = window.find('\n');
    if (feed != std::string::npos) return position + feed + 1;
    position += window.size();
  }
  return size;
}

}  // namespace

int HLineReader::Parse(HTextSource& source) {
  const std::size_t size = source.GetSize();
  if (size == 0) return 0;
  source.Seek(0);
  // A large text is cut at line feeds into stretches that are cut into rows
  // on several threads at once; the rows then go on in the text's order.
  constexpr std::size_t kStretch = 256 * 1024;
  const std::size_t stretches = size >= 2 * kStretch ? WorkersFor(size / kStretch) : 1;
  if (stretches <= 1) {
    EachLine(source, 0, size, [this](const char* line, const char* lineEnd) { ParseLine(line, lineEnd); });
    source.Seek(size);
    return 0;
  }
  std::vector<std::size_t> cuts{0};
  for (std::size_t k = 1; k < stretches; ++k) {
    const std::size_t cut = AfterLineFeed(source, std::max(cuts.back(), size / stretches * k));
    if (cut > cuts.back() && cut < size) cuts.push_back(cut);
  }
  cuts.push_back(size);
  std::vector<std::vector<HRow>> rows(cuts.size() - 1);
  RunOnWorkers(rows.size(), rows.size(), [&](std::size_t, std::size_t stretch) {
    std::size_t last = 0;
    EachLine(source, cuts[stretch], cuts[stretch + 1], [&](const char* line, const char* lineEnd) {
      HRow row;
      if (!CutLine(line, lineEnd, std::max(last, m_RowCapacity), row)) return;
      last = row.size();
      rows[stretch].push_back(std::move(row));
    });
  });
  for (std::vector<HRow>& stretch : rows) {
    for (HRow& row : stretch) Deliver(std::move(row));
    std::vector<HRow>().swap(stretch);
  }
  source.Seek(size);
  return 0;
}

bool HLineReader::CutLine(const char* line, const char* lineEnd, std::size_t room, HRow& row) const {
  // Rows of one file have the same number of fields: each row is given the
  // room of the one before it (or more when the holder asks for it) at once.
  row.reserve(room);
  bool anyText = false;
  auto isBlank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
  auto addField = [&](const char* from, const char* to) {
    while (from < to && isBlank(*from)) ++from;
    while (to > from && isBlank(to[-1])) --to;
    // One pair of enclosing double quotes is removed; a field that opens a
    // quote without closing it keeps its last character.
    // Inside such a quoted field a doubled double quote stands for one quote.
    if (to - from >= 2 && *from == '"' && to[-1] == '"') {
      std::string text(from + 1, to - 1);
      if (m_Separator != '"')
        for (std::size_t q = text.find("\"\""); q != std::string::npos; q = text.find("\"\"", q + 1))
          text.erase(q, 1);
      if (!text.empty()) anyText = true;
      row.push_back(std::move(text));
      return;
    }
    if (to > from) anyText = true;
    row.emplace_back(from, to);
  };

  bool quoted = false;
  const char* start = line;
  const char separator = m_Separator;
  for (const char* c = line; c < lineEnd; ++c) {
    if (*c == separator && !quoted) {
      addField(start, c);
      start = c + 1;
    } else if (*c == '"' && separator != '"') {
      quoted = !quoted;
    }
  }
  addField(start, lineEnd);
  return anyText;
}

void HLineReader::ParseLine(const char* line, const char* lineEnd) {
  HRow row;
  if (!CutLine(line, lineEnd, std::max(m_LastFieldCount, m_RowCapacity), row)) return;
  m_LastFieldCount = row.size();
  Deliver(std::move(row));
}

void HLineReader::Deliver(HRow&& row) {
  if (m_Sink)
    m_Sink->AddRow(std::move(row));
  else
    m_Rows.push_back(std::move(row));
}

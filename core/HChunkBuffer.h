#pragma once
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/HTable.h"

// A text of any length read character by character through a position.
// Reading at or past the end gives the character 0 and moves nothing out of
// bounds, so a reader bounded by GetSize() can never overrun the text.
class HTextSource {
 public:
  virtual ~HTextSource() = default;
  // Advances the position by one and returns the character there.
  virtual char NextChar() = 0;
  // The character at the position.
  virtual char CurrentChar() const = 0;
  // The character at the position; then advances the position by one.
  virtual char ReadChar() = 0;
  virtual std::size_t Tell() const = 0;
  virtual void Seek(std::size_t position) = 0;
  // The number of characters held.
  virtual std::size_t GetSize() const = 0;
  // The characters from the position to the end of its storage block (the
  // block ends with a 0 byte); null when the position is past the end.
  virtual const char* GetPointer(std::size_t position) const = 0;
  // The characters from the position up to the end of its storage block or
  // of the text, with their number in count; null (count 0) past the end or
  // where the source keeps no such blocks.
  virtual const char* GetRun(std::size_t position, std::size_t& count) const {
    (void)position;
    count = 0;
    return nullptr;
  }
  // A copy of up to length characters from the position (fewer when the text
  // ends first); the empty text for length 0 or a position past the end.
  // It reads nothing that changes, so several threads may call it at once.
  virtual std::string Substring(std::size_t position, std::size_t length) const = 0;
  virtual void Append(const char* characters, std::size_t count) = 0;
  // Writes the whole text to the stream.
  virtual void WriteTo(std::ostream& out) const = 0;
  // Empties the text; size and position become 0.
  virtual void Clear() = 0;
};

// A text held in blocks of 1000 characters, so that appending never moves
// what is already stored. Each block has one more byte that is always 0, and
// the byte after the last character held is 0 too.
class HChunkBuffer : public HTextSource {
 public:
  static constexpr std::size_t kChunkSize = 1000;

  HChunkBuffer() = default;
  ~HChunkBuffer() override;
  HChunkBuffer(const HChunkBuffer&) = delete;
  HChunkBuffer& operator=(const HChunkBuffer&) = delete;

  char NextChar() override;
  char CurrentChar() const override;
  char ReadChar() override;
  std::size_t Tell() const override { return m_Position; }
  void Seek(std::size_t position) override;
  std::size_t GetSize() const override { return m_Size; }
  const char* GetPointer(std::size_t position) const override;
  const char* GetRun(std::size_t position, std::size_t& count) const override;
  std::string Substring(std::size_t position, std::size_t length) const override;
  void Append(const char* characters, std::size_t count) override;
  void Append(const std::string& text) { Append(text.data(), text.size()); }
  void WriteTo(std::ostream& out) const override;
  void Clear() override;

  // The number of storage blocks (an exactly filled last block is followed
  // by an empty one).
  std::size_t GetChunkCount() const { return m_Chunks.size(); }

 private:
  void AddChunk();
  void Step();

  // The storage the blocks are cut from: runs of blocks, each run twice as
  // long as the one before up to a limit, so that a long text is held in a
  // few large allocations (a large one made present at once) rather than in
  // one small allocation per block.
  class Run {
   public:
    explicit Run(std::size_t bytes);
    ~Run();
    Run(Run&& other) noexcept;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    Run& operator=(Run&&) = delete;
    char* Data() const { return m_data; }

   private:
    char* m_data = nullptr;
    std::size_t m_bytes = 0;
    bool m_mapped = false;
  };

  std::size_t m_Size = 0;
  std::size_t m_Position = 0;
  std::size_t m_Room = 0;
  std::size_t m_ChunkIndex = 0;
  std::size_t m_Offset = 0;
  const char* m_Chunk = nullptr;
  std::vector<char*> m_Chunks;
  std::vector<Run> m_Runs;
  std::size_t m_RunBlocks = 0;  // blocks of the last run
  std::size_t m_RunRoom = 0;    // of those, not yet in use
};

// Receives the rows of a line reader; the row's cells may be moved away.
class HRowSink {
 public:
  virtual ~HRowSink() = default;
  virtual void AddRow(HRow&& row) = 0;
};

// Cuts a text into lines at line feeds and each line into fields at the
// separator (not inside double quotes). Each field is trimmed of blanks, TABs,
// carriage returns and line feeds, and loses one pair of enclosing double
// quotes; inside those a doubled double quote reads as one. Rows whose
// fields are all empty are dropped. Rows go to the row sink when one is set,
// else into the reader's own rows, which stay until the holder clears them.
// A large text is cut into rows on several threads at once; the rows reach
// the sink in the text's order, on the calling thread.
class HLineReader {
 public:
  explicit HLineReader(char separator) : m_Separator(separator) {}
  virtual ~HLineReader() = default;

  // Sets or replaces the row sink (not owned; may be null).
  void SetRowSink(HRowSink* sink) { m_Sink = sink; }
  // Reads every line of the source from its start; returns 0. A value thrown
  // by the row sink ends the reading and reaches the caller.
  int Parse(HTextSource& source);

  HTable& GetRows() { return m_Rows; }
  const HTable& GetRows() const { return m_Rows; }
  char GetSeparator() const { return m_Separator; }
  // The least room each row is given for its cells (a holder that fills the
  // rows up to a known width asks for it, so no row has to grow later).
  void SetRowCapacity(std::size_t cells) { m_RowCapacity = cells; }

 private:
  void ParseLine(const char* line, const char* lineEnd);
  // Cuts one line into the row's fields (the row given that much room
  // first); false when every field is empty, and the row is dropped.
  bool CutLine(const char* line, const char* lineEnd, std::size_t room, HRow& row) const;
  // Hands the row to the sink, or keeps it.
  void Deliver(HRow&& row);

  char m_Separator;
  std::size_t m_LastFieldCount = 0;
  std::size_t m_RowCapacity = 0;
  HTable m_Rows;
  HRowSink* m_Sink = nullptr;
};

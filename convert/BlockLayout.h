#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// The block layout of the previous version's table storage: every table keeps
// fixed-size records sorted by an 8-byte key in blocks of 8096 bytes, a 24-byte
// header followed by the records. All values are little-endian.
namespace qmconvert {

inline constexpr int kBlockSize = 8096;
inline constexpr int kBlockHeaderSize = 24;
inline constexpr int kBlockRecordArea = kBlockSize - kBlockHeaderSize;  // 8072
// The largest record (the size of a table's record buffer) and the smallest
// (the key alone).
inline constexpr int kMaxRecordSize = 2048;
inline constexpr int kMinRecordSize = 8;

// Header fields: byte offsets.
inline constexpr int kHdrRecordSize = 0;   // int16
inline constexpr int kHdrRecordCount = 2;  // int16
inline constexpr int kHdrCapacity = 4;     // int16, 8072 / record size
inline constexpr int kHdrBlockSize = 6;    // int16, 8096
inline constexpr int kHdrNext = 8;         // int32, -1 at the end of the chain
inline constexpr int kHdrSplitFrom = 12;   // int32, -1 for block 0
inline constexpr int kHdrNumber = 16;      // int32
inline constexpr int kHdrSplitOffset = 20; // int16, (capacity / 2) * record size
inline constexpr int kHdrReserved = 22;    // int16, 0

inline std::int16_t GetInt16(const std::uint8_t* p, int offset) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[offset] | (p[offset + 1] << 8)));
}
inline void SetInt16(std::uint8_t* p, int offset, int value) {
  const auto v = static_cast<std::uint16_t>(value);
  p[offset] = static_cast<std::uint8_t>(v);
  p[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline std::int32_t GetInt32(const std::uint8_t* p, int offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[offset + i];
  return static_cast<std::int32_t>(v);
}
inline void SetInt32(std::uint8_t* p, int offset, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::int64_t GetInt64(const std::uint8_t* p, int offset) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[offset + i];
  return static_cast<std::int64_t>(v);
}
inline void SetInt64(std::uint8_t* p, int offset, std::int64_t value) {
  const auto v = static_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) p[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A record's key: its first 8 bytes as a signed 64-bit little-endian value
// (high half signed, low half unsigned).
inline std::int64_t RecordKey(const std::uint8_t* record) { return GetInt64(record, 0); }

// The records a block of that record size holds; 0 for a record size outside
// kMinRecordSize..kMaxRecordSize.
inline int BlockCapacity(int recordSize) {
  if (recordSize < kMinRecordSize || recordSize > kMaxRecordSize) return 0;
  return kBlockRecordArea / recordSize;
}

// The first byte of record i of a block.
inline std::uint8_t* BlockRecord(std::uint8_t* block, int recordSize, int index) {
  return block + kBlockHeaderSize + static_cast<std::size_t>(index) * static_cast<std::size_t>(recordSize);
}
inline const std::uint8_t* BlockRecord(const std::uint8_t* block, int recordSize, int index) {
  return block + kBlockHeaderSize + static_cast<std::size_t>(index) * static_cast<std::size_t>(recordSize);
}

}  // namespace qmconvert

#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "core/HClassFactory.h"

// Object archives: a byte stream that holds a graph of objects. Each object is
// written once; later occurrences refer back to it by number, and each object's
// class is identified by its class id, so that a reader creates it through
// HClassFactory.
//
// Layout ("ICWV" archive), all values little-endian:
//   mark      4 bytes "ICWV"
//   version   the text "0.1" (4-byte length 3, then the three bytes)
//   header    4-byte value 255
//   root      the object reference of the root object
// An object reference is a 4-byte tag:
//   0            no object
//   n >= 1       the n-th object of this archive, already written
//   0xFFFFFFFE   a new object of a class met for the first time: the class id
//                (4 bytes), then the class number (2 bytes, from 0)
//   0xFFFFFFFF   a new object of a class met before: the class number (2 bytes)
// A new object's own members follow its reference; they are written and read
// by the object's class (ISerializable::Write and ISerializable::Read).
//
// The archive classes leave the byte transport to a derived class: a writer
// supplies WriteRaw, a reader ReadRaw and Remaining. The typed operations write
// and read little-endian values through them.

// Writes object archives. Every operation returns false once a write has
// failed; the failure stays for the life of the writer.
class HArchiveWriter {
 public:
  static constexpr std::uint32_t kNullTag = 0;
  static constexpr std::uint32_t kNewClassTag = 0xFFFFFFFEu;
  static constexpr std::uint32_t kNewObjectTag = 0xFFFFFFFFu;
  // The deepest nesting of new objects written inside one another (the reader
  // accepts the same).
  static constexpr int kMaxObjectDepth = 1000;
  // The most distinct classes in one archive (class numbers read as signed
  // 16-bit values).
  static constexpr std::size_t kMaxClasses = 0x8000;

  HArchiveWriter() = default;
  virtual ~HArchiveWriter() = default;
  HArchiveWriter(const HArchiveWriter&) = delete;
  HArchiveWriter& operator=(const HArchiveWriter&) = delete;

  // Writes the class id of the object's class (the last id of its id chain).
  virtual bool WriteObjectClass(const ISerializable& object);
  // WriteObjectRef (object, the archive's mode).
  virtual bool WriteObjectPointer(const ISerializable* object);

  virtual bool Write8ByteA(double value);
  virtual bool Write8ByteB(std::int64_t value);
  virtual bool Write4ByteA(std::int32_t value);
  virtual bool Write4ByteB(std::uint32_t value);
  virtual bool Write4ByteC(std::uint32_t value);
  virtual bool Write2ByteA(std::int16_t value);
  virtual bool Write2ByteB(std::uint16_t value);
  virtual bool Write1ByteA(char value);
  virtual bool Write1ByteB(std::uint8_t value);
  // One byte, 0 or 1.
  virtual bool WriteBool(bool value);
  // 4-byte length, then the bytes.
  virtual bool WriteText(const std::string& text);
  // 4-byte count of UTF-16 code units, then two bytes each.
  virtual bool WriteWideText(const std::u16string& text);

  // Writes one object reference; a new object is followed by its members.
  virtual bool WriteObjectRef(const ISerializable* object, std::uint32_t mode);
  // Writes a whole archive with the given root (null allowed). The object and
  // class tables are empty before and after.
  virtual bool WriteArchive(const ISerializable* root, std::uint32_t mode);

  // The archive's name (empty).
  virtual std::string GetName() const { return m_name; }
  // The mode passed to WriteArchive.
  std::uint32_t GetMode() const { return m_mode; }
  bool Failed() const { return m_failed; }

  // Writes bytes as they are.
  bool WriteBytes(const void* data, std::size_t count);

 protected:
  // Hands bytes to the output; false when they could not be written.
  virtual bool WriteRaw(const void* data, std::size_t count) = 0;
  bool Fail() {
    m_failed = true;
    return false;
  }

 private:
  void ResetTables();

  std::map<const ISerializable*, std::uint32_t> m_objectTable;
  std::map<const HClassInfo*, std::uint16_t> m_classTable;
  std::uint32_t m_objectCounter = 0;
  std::uint32_t m_mode = 0;
  std::string m_name;
  std::uint16_t m_classCounter = 0xFFFF;
  int m_depth = 0;
  bool m_failed = false;
};

// Reads object archives from untrusted input. Every length, count and object
// reference is checked against what remains of the input and against the
// objects read so far; once a read has failed, every later read fails too,
// until the next ReadArchive.
//
// Ownership: during ReadArchive the reader keeps track of every object it
// creates. The root belongs to the caller, an object read with
// ReadOwnedObject to the object whose Read asked for it. An object can be owned
// once only, and never by itself, directly or through the objects it owns: an
// owning read accepts a new object (taken when its Read has succeeded) or one
// met before that is not yet owned. That one may still be being read: a
// writer writes each object where it first meets it, so an object first
// reached through a reference is written there, and its owner may be written
// inside it (a child that refers to its parent) and claim it before its
// members are complete.
// Every object of a successful archive must end up owned; otherwise the
// archive is refused. When ReadArchive fails it deletes every object it
// created (owners delete what they own), so the caller gets nothing.
class HArchiveReader {
 public:
  static constexpr int kMaxObjectDepth = HArchiveWriter::kMaxObjectDepth;

  // How a reader reads. The defaults are the program's own archives.
  struct Options {
    // The registry new objects are created from; null is the program-wide
    // HClassFactory. It must outlive the reads.
    const HClassRegistry* registry = nullptr;
    // Any four bytes are accepted as the archive's mark (else only "ICWV").
    bool anyMark = false;
    // A class id without a factory fails the read (else the reference reads
    // as no object).
    bool unknownClassFails = false;
  };
  void SetOptions(const Options& options) { m_options = options; }
  const Options& GetOptions() const { return m_options; }

  HArchiveReader() = default;
  virtual ~HArchiveReader() = default;
  HArchiveReader(const HArchiveReader&) = delete;
  HArchiveReader& operator=(const HArchiveReader&) = delete;

  // Reads a 4-byte class id and appends it to the class table.
  virtual bool ReadObjectClass();
  // Reads one object reference into the pointer, without taking ownership
  // (see ReadObjectRef).
  virtual bool ReadObjectPointer(ISerializable*& object);

  virtual bool Read8ByteA(double& value);
  virtual bool Read8ByteB(std::int64_t& value);
  virtual bool Read4ByteA(std::int32_t& value);
  virtual bool Read4ByteB(std::uint32_t& value);
  virtual bool Read4ByteC(std::uint32_t& value);
  virtual bool Read2ByteA(std::int16_t& value);
  virtual bool Read2ByteB(std::uint16_t& value);
  virtual bool Read1ByteA(char& value);
  virtual bool Read1ByteB(std::uint8_t& value);
  // One byte; true when it is not 0.
  virtual bool ReadBool(bool& value);
  // 4-byte length, then the bytes; a length beyond the rest of the input fails.
  // The text is changed only on success (length 0 gives the empty text).
  virtual bool ReadText(std::string& text);
  // 4-byte count, then two bytes per code unit; checked like ReadText.
  virtual bool ReadWideText(std::u16string& text);
  // A count of items that follow, each taking at least bytesEach bytes (at
  // least 1): fails when that many items cannot fit in the rest of the input.
  // Read counts through this before making room for the items.
  bool ReadCount(std::uint32_t& count, std::size_t bytesEach);

  // True when nothing remains to be read.
  virtual bool Eof() const { return Remaining() == 0; }
  // The number of bytes that remain to be read.
  virtual std::uint64_t Remaining() const = 0;

  // Reads one object reference: null for no object, for a class without a
  // factory, or when the reference is damaged (then Failed() is true). A new
  // object reads its members at once. Not an owning read.
  virtual ISerializable* ReadObject();

  // Reads a whole archive. True with the root (null when the root reference
  // is null or names a class without a factory); false with a null root when
  // the archive is damaged or is not an "ICWV" archive (see Options). The version text and
  // header value are read and not checked.
  virtual bool ReadArchive(ISerializable*& root);
  // The same; null when the archive is damaged.
  ISerializable* ReadArchive() {
    ISerializable* root = nullptr;
    return ReadArchive(root) ? root : nullptr;
  }

  // Reads an object reference that the calling object will own (delete): null,
  // or an object of class T that nothing owns yet and that does not own the
  // calling object, directly or through others. On success the pointer is
  // set and the object belongs to the caller at once; on failure the pointer is
  // left as it was.
  template <class T>
  bool ReadOwnedObject(T*& object) {
    static_assert(std::is_base_of_v<ISerializable, T>);
    ISerializable* p = nullptr;
    if (!ReadReference(p, true, &IsOfClass<T>)) return false;
    object = dynamic_cast<T*>(p);
    return true;
  }

  // Reads an object reference that the calling object only refers to: null, or
  // an object of class T (it may be the calling object itself or one it is
  // being read within). On failure the pointer is left as it was.
  template <class T>
  bool ReadObjectRef(T*& object) {
    static_assert(std::is_base_of_v<ISerializable, T>);
    ISerializable* p = nullptr;
    if (!ReadReference(p, false, &IsOfClass<T>)) return false;
    object = dynamic_cast<T*>(p);
    return true;
  }

  // Reads exactly count bytes; fails, reading nothing, when fewer remain.
  bool ReadBytes(void* data, std::size_t count);

  bool Failed() const { return m_failed; }

 protected:
  // Takes count bytes from the input (never more than Remaining()); false when
  // they could not be read.
  virtual bool ReadRaw(void* data, std::size_t count) = 0;
  bool Fail() {
    m_failed = true;
    return false;
  }

 private:
  enum class Owner : std::uint8_t { None, Caller, Object };
  // The objects owned by one another form trees; each entry belongs to the
  // group of its tree (a union-find over entry numbers), whose representative
  // knows the tree's top, the one object in it that nothing owns yet.
  struct Entry {
    ISerializable* object;
    Owner owner;
    std::size_t group;  // the next entry towards the group's representative
    std::size_t size;   // entries in the group (at the representative)
    std::size_t top;    // the tree's unowned top (at the representative)
  };
  using ClassCheck = bool (*)(const ISerializable*);

  template <class T>
  static bool IsOfClass(const ISerializable* p) {
    return dynamic_cast<const T*>(p) != nullptr;
  }

  bool ReadReference(ISerializable*& object, bool owning, ClassCheck check);
  // Gives the entry to the object being read (to the caller outside any
  // object's Read); fails when it is owned already or would own its claimant.
  bool Claim(std::size_t index);
  std::size_t FindGroup(std::size_t index);
  void Reset();
  void DeleteObjects();

  std::vector<Entry> m_objectTable;
  std::vector<std::uint32_t> m_classTable;
  Options m_options;
  // The entries whose Read is running, innermost last.
  std::vector<std::size_t> m_reading;
  int m_depth = 0;
  bool m_failed = false;
};

// An archive writer that collects the bytes in memory.
class HMemoryArchiveWriter : public HArchiveWriter {
 public:
  const std::vector<std::uint8_t>& GetBytes() const { return m_bytes; }

 protected:
  bool WriteRaw(const void* data, std::size_t count) override;

 private:
  std::vector<std::uint8_t> m_bytes;
};

// An archive reader over bytes in memory (a copy of them).
class HMemoryArchiveReader : public HArchiveReader {
 public:
  explicit HMemoryArchiveReader(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  HMemoryArchiveReader(const void* data, std::size_t size);

  std::uint64_t Remaining() const override { return m_bytes.size() - m_pos; }

 protected:
  bool ReadRaw(void* data, std::size_t count) override;

 private:
  std::vector<std::uint8_t> m_bytes;
  std::size_t m_pos = 0;
};

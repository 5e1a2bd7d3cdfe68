/*
 * Serialises object graphs to a little-endian byte stream and rebuilds them. Typed operations
 * funnel through WriteBytes and ReadBytes, which keep a sticky failure flag and hand the bytes to
 * the derived class's raw transport. WriteObjectRef and ReadReference recurse through the objects'
 * own Write and Read, and both sides number objects and classes in the order met, so their tables
 * must grow in step. The reader also records who owns each object, so that a failed archive can be
 * deleted without freeing anything twice.
 */
#include "core/HArchive.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// Four separate characters without a terminator, so sizeof gives exactly the 4 bytes written and
// compared.
const char kArchiveMark[4] = {'I', 'C', 'W', 'V'};
const char kArchiveVersion[] = "0.1";
constexpr std::uint32_t kArchiveHeaderValue = 255;

// Shifting makes the stream independent of the host's byte order: 0x0102 in 2 bytes becomes 02 01.
void PutLittleEndian(std::uint8_t* out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t GetLittleEndian(const std::uint8_t* in, int bytes) {
  std::uint64_t value = 0;
  // The cast must come before the shift: an int is too narrow for the shifts of up to 56 bits that
  // an 8-byte value needs.
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  return value;
}

// Counts nesting for the life of a scope.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
  ~DepthGuard() { --m_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& m_depth;
};

}  // namespace

// ---------------------------------------------------------------------------
// HArchiveWriter

bool HArchiveWriter::WriteBytes(const void* data, std::size_t count) {
  // Once a write has failed nothing more goes out, so callers may check the result late without
  // later bytes landing after a gap.
  if (m_failed) return false;
  if (count == 0) return true;
  if (!data || !WriteRaw(data, count)) return Fail();
  return true;
}

bool HArchiveWriter::Write8ByteA(double value) {
  std::uint64_t bits;
  static_assert(sizeof(bits) == sizeof(value));
  // Copies the bit pattern rather than converting the number, so the reader gets back the
  // identical double.
  std::memcpy(&bits, &value, sizeof(bits));
  std::uint8_t b[8];
  PutLittleEndian(b, bits, 8);
  return WriteBytes(b, 8);
}

bool HArchiveWriter::Write8ByteB(std::int64_t value) {
  std::uint8_t b[8];
  PutLittleEndian(b, static_cast<std::uint64_t>(value), 8);
  return WriteBytes(b, 8);
}

bool HArchiveWriter::Write4ByteA(std::int32_t value) {
  // Signed values travel as their unsigned bit pattern: -1 becomes FF FF FF FF and Read4ByteA
  // casts it back.
  return Write4ByteB(static_cast<std::uint32_t>(value));
}

bool HArchiveWriter::Write4ByteB(std::uint32_t value) {
  std::uint8_t b[4];
  PutLittleEndian(b, value, 4);
  return WriteBytes(b, 4);
}

bool HArchiveWriter::Write4ByteC(std::uint32_t value) { return Write4ByteB(value); }

bool HArchiveWriter::Write2ByteA(std::int16_t value) {
  return Write2ByteB(static_cast<std::uint16_t>(value));
}

bool HArchiveWriter::Write2ByteB(std::uint16_t value) {
  std::uint8_t b[2];
  PutLittleEndian(b, value, 2);
  return WriteBytes(b, 2);
}

bool HArchiveWriter::Write1ByteA(char value) { return WriteBytes(&value, 1); }

bool HArchiveWriter::Write1ByteB(std::uint8_t value) { return WriteBytes(&value, 1); }

bool HArchiveWriter::WriteBool(bool value) { return Write1ByteB(value ? 1 : 0); }

bool HArchiveWriter::WriteText(const std::string& text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) return Fail();
  if (!Write4ByteB(static_cast<std::uint32_t>(text.size()))) return false;
  // A long text goes out a piece at a time, so that a writer that transforms
  // its bytes (encrypts them) never holds a second copy of the whole.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  // 2.5 MiB goes out as pieces of 1, 1 and 0.5 MiB; an empty text writes just its length.
  for (std::size_t at = 0; at < text.size(); at += kPiece)
    if (!WriteBytes(text.data() + at, std::min(kPiece, text.size() - at))) return false;
  return true;
}

bool HArchiveWriter::WriteWideText(const std::u16string& text) {
  // The prefix counts code units, not bytes; half the 32-bit range keeps the doubled byte count
  // within 32 bits too.
  if (text.size() > std::numeric_limits<std::uint32_t>::max() / 2) return Fail();
  if (!Write4ByteB(static_cast<std::uint32_t>(text.size()))) return false;
  std::vector<std::uint8_t> bytes(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) PutLittleEndian(&bytes[i * 2], text[i], 2);
  return WriteBytes(bytes.data(), bytes.size());
}

bool HArchiveWriter::WriteObjectClass(const ISerializable& object) {
  const std::vector<std::uint32_t>& chain = object.GetClassInfo().GetIdChain();
  // Without an id the reader could not create the object, so the archive fails here.
  if (chain.empty()) return Fail();
  return Write4ByteC(chain.back());
}

bool HArchiveWriter::WriteObjectPointer(const ISerializable* object) {
  return WriteObjectRef(object, m_mode);
}

// Example: root A holds B twice, both of one class. A is written as FFFFFFFE, class id, class
// number 0; inside its members B follows as FFFFFFFF, class number 0 and its own members; the
// second mention of B is just the number 2.
bool HArchiveWriter::WriteObjectRef(const ISerializable* object, std::uint32_t mode) {
  if (m_failed) return false;
  if (!object) return Write4ByteC(kNullTag);

  // Identity is the object's address, so shared objects and cycles end here instead of being
  // written again.
  auto known = m_objectTable.find(object);
  if (known != m_objectTable.end()) return Write4ByteC(known->second);

  // Numbers 0xFFFFFFFE and up are tags, not objects.
  if (m_objectCounter >= kNewClassTag - 1) return Fail();
  // Each nested object costs a level of recursion, so the limit bounds stack use. It is tested
  // before any tag goes out.
  if (m_depth >= kMaxObjectDepth) return Fail();

  // Classes are told apart by the address of their HClassInfo, not by its contents.
  const HClassInfo* info = &object->GetClassInfo();
  auto cls = m_classTable.find(info);
  std::uint16_t classNumber;
  if (cls == m_classTable.end()) {
    if (m_classTable.size() >= kMaxClasses) return Fail();
    if (!Write4ByteC(kNewClassTag) || !WriteObjectClass(*object)) return false;
    ++m_classCounter;  // 0xFFFF before the first class, so the first is 0
    classNumber = m_classCounter;
    m_classTable.emplace(info, classNumber);
  } else {
    if (!Write4ByteC(kNewObjectTag)) return false;
    classNumber = cls->second;
  }
  if (!Write2ByteB(classNumber)) return false;

  // Counting up first makes the first object 1, as 0 is the null tag. The number must be assigned
  // before Write runs, because the reader adds its entry before reading members.
  ++m_objectCounter;
  m_objectTable.emplace(object, m_objectCounter);

  // The members follow; the object already has its number, so they may refer
  // back to it.
  DepthGuard depth(m_depth);
  bool ok = false;
  try {
    ok = object->Write(*this);
  } catch (...) {
    ok = false;
  }
  // An object that reports failure or throws fails the whole archive, since its members may be
  // half written and the reader could not find the next item.
  if (!ok) return Fail();
  // Catches an object whose Write returned true although one of its writes had failed.
  return !m_failed;
}

// Leaves m_failed alone, so a writer that has failed cannot start a fresh archive.
void HArchiveWriter::ResetTables() {
  m_objectCounter = 0;
  m_classCounter = 0xFFFF;
  m_objectTable.clear();
  m_classTable.clear();
  m_depth = 0;
}

bool HArchiveWriter::WriteArchive(const ISerializable* root, std::uint32_t mode) {
  ResetTables();
  m_mode = mode;
  bool ok = WriteBytes(kArchiveMark, sizeof(kArchiveMark)) && WriteText(kArchiveVersion) &&
            Write4ByteC(kArchiveHeaderValue) && WriteObjectRef(root, mode);
  // The tables hold bare addresses; once the caller deletes objects, a new one at the same address
  // would be mistaken for one already written.
  ResetTables();
  return ok && !m_failed;
}

// ---------------------------------------------------------------------------
// HArchiveReader

bool HArchiveReader::ReadBytes(void* data, std::size_t count) {
  if (m_failed) return false;
  if (count == 0) return true;
  // Checking the remaining size first means a short input fails without consuming anything.
  if (!data || Remaining() < count) return Fail();
  if (!ReadRaw(data, count)) return Fail();
  return true;
}

bool HArchiveReader::Read8ByteA(double& value) {
  std::uint8_t b[8];
  if (!ReadBytes(b, 8)) return false;
  std::uint64_t bits = GetLittleEndian(b, 8);
  std::memcpy(&value, &bits, sizeof(value));
  return true;
}

// Like the other typed reads, assigns the value only after the bytes have arrived, so a failure
// leaves the caller's variable unchanged.
bool HArchiveReader::Read8ByteB(std::int64_t& value) {
  std::uint8_t b[8];
  if (!ReadBytes(b, 8)) return false;
  value = static_cast<std::int64_t>(GetLittleEndian(b, 8));
  return true;
}

bool HArchiveReader::Read4ByteA(std::int32_t& value) {
  std::uint32_t v;
  if (!Read4ByteB(v)) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

bool HArchiveReader::Read4ByteB(std::uint32_t& value) {
  std::uint8_t b[4];
  if (!ReadBytes(b, 4)) return false;
  value = static_cast<std::uint32_t>(GetLittleEndian(b, 4));
  return true;
}

bool HArchiveReader::Read4ByteC(std::uint32_t& value) { return Read4ByteB(value); }

bool HArchiveReader::Read2ByteA(std::int16_t& value) {
  std::uint16_t v;
  if (!Read2ByteB(v)) return false;
  value = static_cast<std::int16_t>(v);
  return true;
}

bool HArchiveReader::Read2ByteB(std::uint16_t& value) {
  std::uint8_t b[2];
  if (!ReadBytes(b, 2)) return false;
  value = static_cast<std::uint16_t>(GetLittleEndian(b, 2));
  return true;
}

bool HArchiveReader::Read1ByteA(char& value) { return ReadBytes(&value, 1); }

bool HArchiveReader::Read1ByteB(std::uint8_t& value) { return ReadBytes(&value, 1); }

bool HArchiveReader::ReadBool(bool& value) {
  std::uint8_t b;
  if (!Read1ByteB(b)) return false;
  value = b != 0;
  return true;
}

bool HArchiveReader::ReadText(std::string& text) {
  std::uint32_t length;
  if (!Read4ByteB(length)) return false;
  // Must precede the allocation: a damaged length of 0xFFFFFFFF would otherwise reserve 4 GiB
  // before the read failed.
  if (length > Remaining()) return Fail();
  std::string read(length, '\0');
  if (!ReadBytes(read.data(), length)) return false;
  text = std::move(read);
  return true;
}

bool HArchiveReader::ReadWideText(std::u16string& text) {
  std::uint32_t count;
  if (!Read4ByteB(count)) return false;
  // Widened before doubling: in 32 bits a count of 0x80000000 would double to 0 and pass.
  if (static_cast<std::uint64_t>(count) * 2 > Remaining()) return Fail();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * 2);
  if (!ReadBytes(bytes.data(), bytes.size())) return false;
  std::u16string read(count, u'\0');
  for (std::size_t i = 0; i < count; ++i) read[i] = static_cast<char16_t>(GetLittleEndian(&bytes[i * 2], 2));
  text = std::move(read);
  return true;
}

bool HArchiveReader::ReadCount(std::uint32_t& count, std::size_t bytesEach) {
  std::uint32_t n;
  if (!Read4ByteB(n)) return false;
  if (bytesEach == 0) bytesEach = 1;
  // Dividing avoids an overflowing product. With 39 bytes left and 4 per item, 39 / 4 = 9, so a
  // count of 10 is refused.
  if (n > Remaining() / bytesEach) return Fail();
  count = n;
  return true;
}

bool HArchiveReader::ReadObjectClass() {
  std::uint32_t classId;
  if (!Read4ByteC(classId)) return false;
  // The position in the table is the class number, which matches the writer because it numbers new
  // classes from 0 in the same order.
  m_classTable.push_back(classId);
  return true;
}

bool HArchiveReader::ReadObjectPointer(ISerializable*& object) {
  return ReadObjectRef<ISerializable>(object);
}

ISerializable* HArchiveReader::ReadObject() {
  ISerializable* object = nullptr;
  return ReadReference(object, false, nullptr) ? object : nullptr;
}

// Shared core of the owning and non-owning reads. The result stays null until everything has
// succeeded, and the templates copy it to their caller only then.
bool HArchiveReader::ReadReference(ISerializable*& object, bool owning, ClassCheck check) {
  object = nullptr;
  if (m_failed) return false;

  std::uint32_t tag;
  if (!Read4ByteC(tag)) return false;
  if (tag == HArchiveWriter::kNullTag) return true;

  if (tag == HArchiveWriter::kNewClassTag || tag == HArchiveWriter::kNewObjectTag) {
    if (tag == HArchiveWriter::kNewClassTag && !ReadObjectClass()) return false;
    std::int16_t classNumber;
    if (!Read2ByteA(classNumber)) return false;
    // Read as signed, so 0xFFFF becomes -1 and is refused, as is a number whose class has not been
    // introduced yet.
    if (classNumber < 0 || static_cast<std::size_t>(classNumber) >= m_classTable.size()) return Fail();
    if (m_depth >= kMaxObjectDepth) return Fail();

    // The entry exists before the object, so that the object is never held
    // outside the table.
    const std::size_t index = m_objectTable.size();
    // Starts as an unowned group of one: its own representative, size 1 and its own top.
    m_objectTable.push_back({nullptr, Owner::None, index, 1, index});
    const std::uint32_t classId = m_classTable[classNumber];
    ISerializable* created = m_options.registry ? m_options.registry->CreateById(classId)
                                                : HClassFactory::CreateById(classId);
    m_objectTable[index].object = created;
    if (!created) {
      // A class without a factory reads as no object, unless asked to fail.
      if (m_options.unknownClassFails) return Fail();
      // The empty entry stays, so the object keeps its number and later references still count
      // correctly.
      return true;
    }
    // A wrong class is refused before its members are read. The object is already in the table, so
    // ReadArchive's cleanup deletes it.
    if (check && !check(created)) return Fail();

    // While its members are read the object is the owner of whatever they
    // claim; the caller's own claim comes once they are complete.
    m_reading.push_back(index);
    bool ok = false;
    {
      DepthGuard depth(m_depth);
      try {
        ok = created->Read(*this);
      } catch (...) {
        // Swallowing the exception here lets m_reading be popped below, keeping it in step with
        // the recursion.
        ok = false;
      }
    }
    m_reading.pop_back();
    if (!ok || m_failed) return Fail();
    // Runs after the pop, so the claimant is the enclosing object, or the caller for the root.
    if (owning && !Claim(index)) return false;
    object = created;
    return true;
  }

  // A reference to an object read before, or still being read.
  if (tag > m_objectTable.size()) return Fail();
  const std::size_t index = tag - 1;
  if (!m_objectTable[index].object) return true;
  // Checked before the claim, so an object of the wrong class never gains an owner.
  if (check && !check(m_objectTable[index].object)) return Fail();
  if (owning && !Claim(index)) return false;
  object = m_objectTable[index].object;
  return true;
}

// Follows the links to the entry that points to itself, shortening the path on the way. With
// 3→2→1→0, looking up 3 leaves 3→1, 2→0 and 1→0.
std::size_t HArchiveReader::FindGroup(std::size_t index) {
  while (m_objectTable[index].group != index) {
    std::size_t up = m_objectTable[index].group;
    m_objectTable[index].group = m_objectTable[up].group;  // path halving
    index = up;
  }
  return index;
}

// Example: while entry 1 is read, entry 2 inside it claims entry 1, so their shared top becomes 2.
// If entry 1 then claims entry 2, its group's top is 2 itself and the claim fails.
bool HArchiveReader::Claim(std::size_t index) {
  Entry& entry = m_objectTable[index];
  if (entry.owner != Owner::None) return Fail();  // owned once only
  // No object's Read is running, so the claim comes from outside the graph and cannot form a
  // circle.
  if (m_reading.empty()) {
    entry.owner = Owner::Caller;
    return true;
  }
  // An unowned object is the top of its own ownership tree. When the claimant
  // hangs below it (or is the object itself), owning it would close a circle.
  const std::size_t claimantGroup = FindGroup(m_reading.back());
  const std::size_t top = m_objectTable[claimantGroup].top;
  if (top == index) return Fail();
  std::size_t into = claimantGroup;
  std::size_t from = FindGroup(index);
  // Hanging the smaller group under the larger keeps lookups short. Past the check above, the two
  // groups are always different.
  if (m_objectTable[from].size > m_objectTable[into].size) std::swap(into, from);
  m_objectTable[from].group = into;
  m_objectTable[into].size += m_objectTable[from].size;
  // The claimant's top was saved before the swap, since the representative may now come from the
  // claimed group, whose stored top has just become owned.
  m_objectTable[into].top = top;
  entry.owner = Owner::Object;
  return true;
}

// Forgets the entries without deleting their objects; after a failure DeleteObjects must run
// first. The input position is not touched.
void HArchiveReader::Reset() {
  m_objectTable.clear();
  m_classTable.clear();
  m_reading.clear();
  m_depth = 0;
  m_failed = false;
}

void HArchiveReader::DeleteObjects() {
  // Objects owned by other objects go with their owners; the ownership is a
  // forest, so each object is deleted exactly once.
  std::vector<ISerializable*> unowned;
  for (const Entry& entry : m_objectTable) {
    // Keeps the tops of the trees: objects nobody claimed and a root held by the caller.
    if (entry.object && entry.owner != Owner::Object) unowned.push_back(entry.object);
  }
  m_objectTable.clear();
  for (ISerializable* object : unowned) delete object;
}

bool HArchiveReader::ReadArchive(ISerializable*& root) {
  root = nullptr;
  Reset();
  ISerializable* result = nullptr;
  bool ok = false;
  try {
    char mark[sizeof(kArchiveMark)];
    std::string version;
    std::uint32_t header = 0;
    // The root is read as an owning reference with nothing being read, which marks it as the
    // caller's.
    ok = ReadBytes(mark, sizeof(mark)) && (m_options.anyMark || std::memcmp(mark, kArchiveMark, sizeof(mark)) == 0) &&
         ReadText(version) && Read4ByteC(header) && ReadReference(result, true, nullptr) && !m_failed;
    // Every object must belong to someone.
    for (std::size_t i = 0; ok && i < m_objectTable.size(); ++i) {
      if (m_objectTable[i].object && m_objectTable[i].owner == Owner::None) ok = false;
    }
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    DeleteObjects();
    Reset();
    // Set after Reset, which clears the flag, so Failed() reports the error and later reads are
    // refused.
    m_failed = true;
    return false;
  }
  // The objects now belong to the root's tree and the caller, so the table is dropped without
  // deleting them.
  m_objectTable.clear();
  m_classTable.clear();
  root = result;
  return true;
}

// ---------------------------------------------------------------------------
// Memory archives

bool HMemoryArchiveWriter::WriteRaw(const void* data, std::size_t count) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  m_bytes.insert(m_bytes.end(), p, p + count);
  return true;
}

HMemoryArchiveReader::HMemoryArchiveReader(const void* data, std::size_t size) {
  // A null pointer or zero size gives an empty input, on which the first read of any bytes fails.
  if (data && size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_bytes.assign(p, p + size);
  }
}

bool HMemoryArchiveReader::ReadRaw(void* data, std::size_t count) {
  // m_pos never passes the size, so the subtraction cannot wrap, whereas m_pos + count could
  // overflow.
  if (count > m_bytes.size() - m_pos) return false;
  std::memcpy(data, m_bytes.data() + m_pos, count);
  m_pos += count;
  return true;
}

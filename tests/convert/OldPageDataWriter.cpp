/*
 * Builds old page-data archives for tests. A test fills Item, Pair and Group objects, hangs them
 * by key in a PageData and passes that root to WriteArchive, whose bytes can then go through
 * Encipher and WriteFile. Each Write puts out its fields in a fixed order, with a count before
 * every list, and stops with false at the first failed write.
 */
#include "tests/convert/OldPageDataWriter.h"

#include <cryptopp/default.h>
#include <cryptopp/filters.h>

#include <fstream>

namespace oldpages {

// The static lives inside the function, so the returned reference stays valid for the whole run.
// The name in quotes goes with the archive format, not with the C++ struct name.
const HClassInfo& Item::Info() {
  static const HClassInfo info("HTranItem", 1, &ISerializable::ClassInfo);
  return info;
}

// The order of the calls is the layout: moving one value shifts all that follow. The date takes
// the other 8-byte call than the doubles.
bool Item::Write(HArchiveWriter& a) const {
  return a.WriteText(transId) && a.Write8ByteB(date) && a.Write4ByteA(oldType) && a.Write8ByteA(unitPrice) &&
         a.Write8ByteA(total) && a.WriteText(acctId) && a.Write4ByteA(held) && a.Write8ByteA(quantity) &&
         a.Write8ByteA(used) && a.Write8ByteA(commission) && a.Write8ByteA(unused);
}

const HClassInfo& Pair::Info() {
  static const HClassInfo info("HTaxGroupPair", 1, &ISerializable::ClassInfo);
  return info;
}

// The closing side comes first, then the number of opens and the opens themselves; no opens gives
// a count of 0.
bool Pair::Write(HArchiveWriter& a) const {
  if (!a.WriteText(symbol) || !a.Write8ByteA(st) || !a.Write8ByteA(lt) || !a.Write8ByteA(vlt) ||
      !a.Write8ByteA(quantity) || !a.WriteObjectPointer(close) ||
      !a.Write4ByteA(static_cast<std::int32_t>(opens.size())))
    return false;
  for (const ISerializable* open : opens) {
    if (!a.WriteObjectPointer(open)) return false;
  }
  return a.Write4ByteA(id) && a.Write8ByteA(unused) && a.WriteBool(included) && a.Write8ByteA(commission);
}

const HClassInfo& Group::Info() {
  static const HClassInfo info("HTaxGroup", 1, &ISerializable::ClassInfo);
  return info;
}

// Entries keep their vector order and repeated symbols stay. The counter is written as set, not
// worked out from the pairs.
bool Group::Write(HArchiveWriter& a) const {
  if (!a.Write4ByteA(static_cast<std::int32_t>(pairs.size()))) return false;
  for (const auto& entry : pairs) {
    if (!a.WriteText(entry.first) || !a.WriteObjectPointer(entry.second)) return false;
  }
  return a.Write4ByteA(counter);
}

const HClassInfo& PageData::Info() {
  static const HClassInfo info("HPageData", 1, &ISerializable::ClassInfo);
  return info;
}

bool PageData::Write(HArchiveWriter& a) const {
  if (!a.Write4ByteA(static_cast<std::int32_t>(objects.size()))) return false;
  for (const auto& entry : objects) {
    if (!a.Write4ByteA(entry.first) || !a.WriteObjectPointer(entry.second)) return false;
  }
  return true;
}

// The class depends on the object, so both infos are kept and isNotes picks one per call.
const HClassInfo& Text::GetClassInfo() const {
  static const HClassInfo notes("HAcctNotes", 1, &ISerializable::ClassInfo);
  static const HClassInfo alerts("HTransAlerts", 1, &ISerializable::ClassInfo);
  return isNotes ? notes : alerts;
}

const HClassInfo& Questionable::Info() {
  static const HClassInfo info("HQuestionableDownloads", 1, &ISerializable::ClassInfo);
  return info;
}

// Lists are nested: a key with an empty list still writes the key and a count of 0.
bool Questionable::Write(HArchiveWriter& a) const {
  if (!a.Write4ByteA(static_cast<std::int32_t>(entries.size()))) return false;
  for (const auto& entry : entries) {
    if (!a.WriteText(entry.first) || !a.Write4ByteA(static_cast<std::int32_t>(entry.second.size()))) return false;
    for (const ISerializable* object : entry.second) {
      if (!a.WriteObjectPointer(object)) return false;
    }
  }
  return true;
}

// A failed write gives an empty vector, never a partial archive.
std::vector<std::uint8_t> WriteArchive(const ISerializable& root) {
  HMemoryArchiveWriter writer;
  if (!writer.WriteArchive(&root, 0)) return {};
  return writer.GetBytes();
}

// The true argument pumps all input inside the constructor, so out is complete on the next line.
// The source owns and deletes the chained filters.
std::vector<std::uint8_t> Encipher(const std::vector<std::uint8_t>& plain, const std::string& passphrase) {
  std::string out;
  CryptoPP::StringSource source(
      plain.data(), plain.size(), true,
      new CryptoPP::LegacyEncryptorWithMAC(passphrase.c_str(), new CryptoPP::StringSink(out)));
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace oldpages

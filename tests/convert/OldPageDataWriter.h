#pragma once
// A writer of the previous version's page-data archives (".bk2") for the
// tests: the old grouping classes' fields written in the archive's value
// forms, under the old class names (and so their class ids). Built from the
// archive layout alone; the reader under test shares no code with it beyond
// the archive's typed values.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/HArchive.h"
#include "core/HClassFactory.h"
#include "core/HDateTime.h"

namespace oldpages {

// One old transaction side.
struct Item : ISerializable {
  std::string transId;
  PackedTime date = 0;
  int oldType = 0;
  double unitPrice = 0;
  double total = 0;
  std::string acctId = "1";
  int held = 0;
  double quantity = 0;
  double used = 0;
  double commission = 0;
  double unused = 0;

  static const HClassInfo& Info();
  const HClassInfo& GetClassInfo() const override { return Info(); }
  bool Write(HArchiveWriter& archive) const override;
};

// One old pair; the items are not owned (the test keeps them), so one item
// may be written twice to make a damaged archive.
struct Pair : ISerializable {
  std::string symbol = "IBM";
  double st = 0, lt = 0, vlt = 0;
  double quantity = 0;
  const ISerializable* close = nullptr;
  std::vector<const ISerializable*> opens;
  int id = 1;
  double unused = 0;
  bool included = true;
  double commission = 0;

  static const HClassInfo& Info();
  const HClassInfo& GetClassInfo() const override { return Info(); }
  bool Write(HArchiveWriter& archive) const override;
};

// The old group: (symbol, pair) entries and the pair counter.
struct Group : ISerializable {
  std::vector<std::pair<std::string, const ISerializable*>> pairs;
  int counter = 0;

  static const HClassInfo& Info();
  const HClassInfo& GetClassInfo() const override { return Info(); }
  bool Write(HArchiveWriter& archive) const override;
};

// Objects by key.
struct PageData : ISerializable {
  std::vector<std::pair<int, const ISerializable*>> objects;

  static const HClassInfo& Info();
  const HClassInfo& GetClassInfo() const override { return Info(); }
  bool Write(HArchiveWriter& archive) const override;
};

// One text under the class name given (HAcctNotes, HTransAlerts).
struct Text : ISerializable {
  explicit Text(bool notes, std::string t) : isNotes(notes), text(std::move(t)) {}
  bool isNotes;
  std::string text;

  const HClassInfo& GetClassInfo() const override;
  bool Write(HArchiveWriter& archive) const override { return archive.WriteText(text); }
};

// Lists of objects by key.
struct Questionable : ISerializable {
  std::vector<std::pair<std::string, std::vector<const ISerializable*>>> entries;

  static const HClassInfo& Info();
  const HClassInfo& GetClassInfo() const override { return Info(); }
  bool Write(HArchiveWriter& archive) const override;
};

// The plain archive bytes with the root.
std::vector<std::uint8_t> WriteArchive(const ISerializable& root);
// The same enciphered in the older cipher form (DES-EDE2/SHA-1) with the
// passphrase.
std::vector<std::uint8_t> Encipher(const std::vector<std::uint8_t>& plain, const std::string& passphrase);
// Writes bytes to a file.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace oldpages

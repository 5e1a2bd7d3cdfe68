#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <type_traits>

#include "core/HArchive.h"
#include "core/HClassFactory.h"

// The conversion library reads the data files of the previous major version
// of the program: object archives of that version's storage engine (".bk") and
// page data (".bk2"). Its classes live in the namespace qmconvert; some share
// their names with classes of the program (Database, DBData, DBSchemaDef,
// HPageData, HTaxGroup) and nothing else.
//
// Every archived class of the library derives from ISerializable, carries a
// description (HClassInfo, version 1, base ISerializable) and is created
// through the library's own class registry, never the program-wide one: the
// program registers classes under some of the same names, and so the same
// class ids.
namespace qmconvert {

// The library's class registry. Filled when the library is loaded, in this
// order: Database, DBBlockCache, DBData, DBMainIndex, DBSchemaDef,
// DBSchemaNode, DBTable, HAcctNotes, HPageData, HTaxGroup, HTaxGroupPair,
// HTranItem, HQuestionableDownloads, HTransAlerts (a class registers here
// once it is part of the library; see ConvertClasses.cpp).
const HClassRegistry& ClassRegistry();

// The options every archive reader of the library reads with: the library's
// registry, any four-byte mark, and a class without a factory fails the read.
HArchiveReader::Options ArchiveOptions();

// The built-in passphrase of the previous version's files (".bk" and ".bk2"
// alike). It is only the default of the setting that holds the passphrase:
// read it with GetOldFilePassphrase(). Never log it.
inline constexpr const char* kOldFilePassphrase = "Green Tea Cup";
// The settings-store key (section "Settings") of that passphrase.
inline constexpr const char* kOldFilePassphraseKey = "old_data_passphrase";
// The passphrase of old files: the setting when present, else the built-in
// value.
std::string GetOldFilePassphrase();

// Reads one archive of the previous version from a stream opened in binary
// mode: plain ("ICWV") or enciphered as a whole (current or older cipher
// form), with the library's registry and options. True with the root (null
// when the archive's root reference is null); false with a null root and a
// reason in error when the stream cannot be deciphered or the archive is
// damaged. Objects of a failed read are deleted.
bool ReadOldArchive(std::istream& in, const std::string& passphrase, ISerializable*& root,
                    std::string* error = nullptr);
// The same for a file.
bool ReadOldArchiveFile(const std::string& path, const std::string& passphrase, ISerializable*& root,
                        std::string* error = nullptr);

}  // namespace qmconvert

namespace qmconvert {

// The factory of an archived class: a new, empty object without a prototype;
// with one, a copy of it for the classes that can be copied (the classes that
// own other objects cannot, and give null).
template <class T>
ISerializable* MakeArchivedObject(const ISerializable* prototype) {
  if (!prototype) return new T();
  if constexpr (std::is_copy_constructible_v<T>) {
    if (const T* source = dynamic_cast<const T*>(prototype)) return new T(*source);
  }
  return nullptr;
}

}  // namespace qmconvert

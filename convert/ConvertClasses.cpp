/*
 * Sets up the class registry of the conversion library and reads old archives through it. Loading
 * the library runs g_registered, which fills the registry from kArchivedClasses.
 * ReadOldArchiveFile opens a file and hands the stream to ReadOldArchive, which deciphers it,
 * applies ArchiveOptions and rebuilds the objects through the registered factories.
 */
#include "convert/ConvertClasses.h"

#include <fstream>

#include "convert/DBBlockCache.h"
#include "convert/DBData.h"
#include "convert/DBMainIndex.h"
#include "convert/DBSchemaDef.h"
#include "convert/DBSchemaNode.h"
#include "convert/DBTable.h"
#include "convert/Database.h"
#include "convert/HAcctNotes.h"
#include "convert/HPageData.h"
#include "convert/HQuestionableDownloads.h"
#include "convert/HTaxGroup.h"
#include "convert/HTaxGroupPair.h"
#include "convert/HTranItem.h"
#include "convert/HTransAlerts.h"
#include "core/EncryptedFile.h"
#include "platform/SettingsStore.h"

namespace qmconvert {

namespace {

// The settings section of the program's settings store.
constexpr const char* kSettingsSection = "Settings";

// The description is held as a function, so it is fetched when the registration loop calls it and
// not while the table itself is being set up.
struct ArchivedClass {
  const HClassInfo& (*classInfo)();
  HClassFactoryFunc factory;
};

// The archived classes of the library in the order they register: each
// description first, then its factory.
const ArchivedClass kArchivedClasses[] = {
    {&Database::ClassInfo, &MakeArchivedObject<Database>},
    {&DBBlockCache::ClassInfo, &MakeArchivedObject<DBBlockCache>},
    {&DBData::ClassInfo, &MakeArchivedObject<DBData>},
    {&DBMainIndex::ClassInfo, &MakeArchivedObject<DBMainIndex>},
    {&DBSchemaDef::ClassInfo, &MakeArchivedObject<DBSchemaDef>},
    {&DBSchemaNode::ClassInfo, &MakeArchivedObject<DBSchemaNode>},
    {&DBTable::ClassInfo, &MakeArchivedObject<DBTable>},
    {&HAcctNotes::ClassInfo, &HAcctNotes::Create},
    {&HPageData::ClassInfo, &HPageData::Create},
    {&HTaxGroup::ClassInfo, &HTaxGroup::Create},
    {&HTaxGroupPair::ClassInfo, &HTaxGroupPair::Create},
    {&HTranItem::ClassInfo, &HTranItem::Create},
    {&HQuestionableDownloads::ClassInfo, &HQuestionableDownloads::Create},
    {&HTransAlerts::ClassInfo, &HTransAlerts::Create},
};

// A local static is created on first use, so the registry exists even when code running during
// static initialization of another source file asks for it first.
HClassRegistry& Registry() {
  static HClassRegistry registry;
  return registry;
}

// Registers the classes when the library is loaded.
const bool g_registered = [] {
  // The base description is fetched first because the archived classes' descriptions name
  // ISerializable as their base.
  ISerializable::ClassInfo();
  bool ok = true;
  for (const ArchivedClass& c : kArchivedClasses) {
    const HClassInfo& info = c.classInfo();
    // A refused registration is remembered in ok, but the loop goes on so that the remaining
    // classes still register.
    if (!Registry().Register(info.GetName(), c.factory)) ok = false;
  }
  // The global database exists from the library's load on.
  GlobalDatabase();
  return ok;
}();

}  // namespace

// Callers get a const view; classes are added only by the load-time loop above.
const HClassRegistry& ClassRegistry() { return Registry(); }

HArchiveReader::Options ArchiveOptions() {
  HArchiveReader::Options options;
  // The pointer stays valid in every copy of the options, since the registry is a static object
  // that lives until the program ends.
  options.registry = &Registry();
  options.anyMark = true;
  options.unknownClassFails = true;
  return options;
}

std::string GetOldFilePassphrase() {
  const std::string value =
      platform::SettingsStore::Instance().GetString(kSettingsSection, kOldFilePassphraseKey, "");
  // A setting that is present but empty counts as missing and gives the default.
  return value.empty() ? std::string(kOldFilePassphrase) : value;
}

bool ReadOldArchive(std::istream& in, const std::string& passphrase, ISerializable*& root, std::string* error) {
  // Cleared before anything can fail, so a caller never sees an old pointer after an early return.
  root = nullptr;
  EncryptedFileReader reader(in, passphrase);
  if (!reader.IsOpen()) {
    if (error) {
      // The reason is worked out only when the caller passed a string for it; the result is false
      // either way.
      switch (reader.GetStatus()) {
        case EncryptedFileStatus::WrongPassphrase:
          *error = "the file cannot be deciphered (wrong passphrase, or not a data file of the previous version)";
          break;
        case EncryptedFileStatus::Damaged:
          *error = "the file is damaged or cut short";
          break;
        default:
          *error = "the file cannot be read";
          break;
      }
    }
    return false;
  }
  // The options must be set before ReadArchive, which needs the library's registry to create the
  // objects.
  reader.SetOptions(ArchiveOptions());
  if (!reader.ReadArchive(root)) {
    if (error) *error = "the archive is damaged";
    return false;
  }
  return true;
}

bool ReadOldArchiveFile(const std::string& path, const std::string& passphrase, ISerializable*& root,
                        std::string* error) {
  // Cleared here too, because a file that cannot be opened returns before ReadOldArchive is
  // reached.
  root = nullptr;
  // Binary mode keeps the bytes unchanged; newline translation on some platforms would spoil
  // enciphered data.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "the file cannot be opened";
    return false;
  }
  return ReadOldArchive(in, passphrase, root, error);
}

}  // namespace qmconvert

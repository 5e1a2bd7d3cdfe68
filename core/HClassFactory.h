#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The class registry of the object archive: one description (HClassInfo) per
// archived class, the base of every archived class (ISerializable), and the
// program-wide table of factories (HClassFactory) through which an archive
// reader creates objects by class id.

class HClassInfo;
class HArchiveWriter;
class HArchiveReader;

// Returns the description of a base class.
using HClassInfoGetter = const HClassInfo& (*)();

// The class id of a class name: h := h * 33 + c over the name's bytes, each
// taken as a signed 8-bit value, in wrapping unsigned 32-bit arithmetic
// ("abc" gives 108966).
std::uint32_t HClassIdOfName(const std::string& name);

// The description of one archived class. Each description enters itself in a
// program-wide map from class name to description; the map lives as long as at
// least one description does. Descriptions are meant to be static objects,
// typically function-local statics returned by a class's ClassInfo().
class HClassInfo {
 public:
  HClassInfo(const std::string& name, int version, HClassInfoGetter base);
  ~HClassInfo();
  HClassInfo(const HClassInfo&) = delete;
  HClassInfo& operator=(const HClassInfo&) = delete;

  const std::string& GetName() const { return m_name; }
  int GetVersion() const { return m_version; }
  std::uint32_t GetClassId() const { return m_classId; }
  HClassInfoGetter GetBase() const { return m_base; }

  // The class ids from the root class down to this class; the last one is the
  // class's own id. Built on first use.
  const std::vector<std::uint32_t>& GetIdChain() const;

  // The living description entered under a name; null when there is none.
  static const HClassInfo* Find(const std::string& name);

 private:
  std::string m_name;
  int m_version;
  std::uint32_t m_classId;
  HClassInfoGetter m_base;
  mutable std::vector<std::uint32_t> m_idChain;
  mutable std::once_flag m_idChainOnce;
};

// The base of every class that can be written to and read from an object
// archive. A derived class returns its own description from GetClassInfo; the
// name and id operations follow from it.
//
// Members: an object archive records which object of which class stands where;
// the object's own members are written and read by the class itself, through
// Write and Read, with the archive's typed operations. Both do nothing in the
// base, so a class that keeps no archived members writes exactly its object
// reference.
//
// Ownership while reading (see HArchiveReader): a class whose destructor
// deletes objects that it read must read those through
// HArchiveReader::ReadOwnedObject and keep each one where its destructor finds
// it as soon as that call succeeds; objects it only refers to are read through
// HArchiveReader::ReadObjectRef and never deleted. The destructor must cope
// with an object whose Read stopped part way (members left as the factory made
// them) and must not use referred-to objects, which may already be gone.
class ISerializable {
 public:
  virtual ~ISerializable() = default;

  // The class's description; ISerializable's own in the base.
  virtual const HClassInfo& GetClassInfo() const;
  // The class name of the description.
  virtual std::string GetClassName() const;
  // The class id of the description.
  virtual std::uint32_t GetClassId() const;
  // The class name again.
  virtual std::string GetTypeName() const;

  // Writes the object's members; true in the base.
  virtual bool Write(HArchiveWriter& archive) const;
  // Reads the object's members; true in the base. False when the members are
  // damaged; the archive then fails as a whole.
  virtual bool Read(HArchiveReader& archive);

  // The description of "ISerializable": version -1, no base.
  static const HClassInfo& ClassInfo();
};

// Makes a new object: a copy of the given prototype, or a default object when
// the prototype is null.
using HClassFactoryFunc = ISerializable* (*)(const ISerializable* prototype);

// A registry of factories by class id. The program keeps one program-wide
// registry behind HClassFactory; a library that reads archives of classes of
// its own (which may share names, and so ids, with the program's classes)
// keeps its own registry and hands it to its archive readers. All operations
// are safe to call from any thread.
class HClassRegistry {
 public:
  HClassRegistry();
  ~HClassRegistry();
  HClassRegistry(const HClassRegistry&) = delete;
  HClassRegistry& operator=(const HClassRegistry&) = delete;

  // Registers the factory under the class id of the name. False, and nothing
  // changes, when the factory is null, the name is empty, the name is already
  // registered or another name has the same class id.
  bool Register(const std::string& name, HClassFactoryFunc factory);
  // Removes the registration of a name; false when it was not registered.
  bool Unregister(const std::string& name);
  // A new default object of the class; null when no factory is registered
  // under the id or the factory failed.
  ISerializable* CreateById(std::uint32_t classId) const;
  ISerializable* CreateByName(const std::string& name) const;
  bool IsRegistered(std::uint32_t classId) const;
  // The factory registered under the id or the name; null when there is none.
  HClassFactoryFunc FindFactory(std::uint32_t classId) const;
  HClassFactoryFunc FindFactory(const std::string& name) const;
  // Removes every registration.
  void Clear();

 private:
  struct Impl;
  Impl* m_impl;
};

// The program-wide registry of factories by class id. It is created by the
// first registration and deleted by Destroy. All operations are safe to call
// from any thread.
class HClassFactory {
 public:
  // Registers the factory under the class id of the name. False, and nothing
  // changes, when the factory is null, the name is empty, the name is already
  // registered or another name has the same class id.
  static bool Register(const std::string& name, HClassFactoryFunc factory);
  // Removes the registration of a name; false when it was not registered.
  static bool Unregister(const std::string& name);
  // A new default object of the class; null when no factory is registered
  // under the id or the factory failed.
  static ISerializable* CreateById(std::uint32_t classId);
  // The same by class name.
  static ISerializable* CreateByName(const std::string& name);
  // True when a factory is registered under the id.
  static bool IsRegistered(std::uint32_t classId);
  // Deletes the registry (at exit). A later registration makes a new one.
  static void Destroy();
};

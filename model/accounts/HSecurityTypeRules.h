#pragma once
#include <map>
#include <memory>
#include <set>

#include "model/accounts/HSecurityTypeRule.h"

class HEnum;

// The program-wide registry of security-type rules: one rule for every
// SecurityType value. Built once at start-up and only read afterwards, from
// any thread.
class HSecurityTypeRules {
 public:
  virtual ~HSecurityTypeRules();
  HSecurityTypeRules(const HSecurityTypeRules&) = delete;
  HSecurityTypeRules& operator=(const HSecurityTypeRules&) = delete;

  // Builds the registry on the first call and returns it; later calls return
  // the same registry.
  static HSecurityTypeRules* Instance();
  // The registry, or null before Instance and after Destroy.
  static HSecurityTypeRules* Get();
  // Deletes the registry with every rule and forgets the kept enumerations.
  static void Destroy();

  // The rule of a security type; null for a value that is not a type.
  HSecurityTypeRule* GetRule(int securityType) const;

  // The "TransAction" enumeration, for the display texts of actions; null
  // while there is no registry.
  static HEnum* GetTransActionEnum();
  // The "SecurityType" enumeration; null while there is no registry.
  static HEnum* GetSecurityTypeEnum();

  // The lowest action that may close the opening action for the type; the
  // action itself when none may (or when there is no rule for the type).
  static int GetFirstClosingAction(int securityType, int action);

 private:
  HSecurityTypeRules();

  std::map<int, std::unique_ptr<HSecurityTypeRule>> m_Rules;
};

// The security types of each SecurityTypeGroup, filled when the registry is
// built. The gross-proceeds and total-purchases groups have no entry.
extern std::multimap<int, int> SecurityTypesByGroup;

// Fills SecurityTypesByGroup (replacing what it held).
void FillSecurityTypeGroups();

// Inserts every security type of the group into the caller's set and returns
// true; returns false and leaves the set alone when the group has no types.
bool GetSecurityTypesOfGroup(int group, std::set<int>& securityTypes);

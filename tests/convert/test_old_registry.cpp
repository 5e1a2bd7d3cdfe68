// The program and the conversion library each create archived objects from
// their own registry, also under the class names they share.
#include <gtest/gtest.h>

#include <memory>

#include "convert/ConvertClasses.h"
#include "convert/HPageData.h"
#include "convert/HTaxGroup.h"
#include "core/ProgramGlobals.h"
#include "model/tax/HTaxGroup.h"
#include "screens/HPageData.h"

TEST(OldRegistry, SharedClassNamesMakeEachSidesOwnObjects) {
  ASSERT_TRUE(InitializeProgramGlobals(
      {{&::HPageData::ClassInfo, &::HPageData::Create}, {&::HTaxGroup::ClassInfo, &::HTaxGroup::Create}}));
  const std::uint32_t pageData = HClassIdOfName("HPageData");
  const std::uint32_t taxGroup = HClassIdOfName("HTaxGroup");

  std::unique_ptr<ISerializable> programPages(HClassFactory::CreateById(pageData));
  std::unique_ptr<ISerializable> programGroup(HClassFactory::CreateById(taxGroup));
  std::unique_ptr<ISerializable> libraryPages(qmconvert::ClassRegistry().CreateById(pageData));
  std::unique_ptr<ISerializable> libraryGroup(qmconvert::ClassRegistry().CreateById(taxGroup));
  EXPECT_NE(dynamic_cast<::HPageData*>(programPages.get()), nullptr);
  EXPECT_NE(dynamic_cast<::HTaxGroup*>(programGroup.get()), nullptr);
  EXPECT_NE(dynamic_cast<qmconvert::HPageData*>(libraryPages.get()), nullptr);
  EXPECT_NE(dynamic_cast<qmconvert::HTaxGroup*>(libraryGroup.get()), nullptr);
  // Neither registry knows the other's classes under another name.
  EXPECT_FALSE(HClassFactory::IsRegistered(HClassIdOfName("DBTable")));
}

// Page-data archives (".bk2", plain) into LoadPageData; the grouping found in
// a loaded page data is then turned into its grp_table rows, and every object
// is copied through its factory.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "convert/ConvertClasses.h"
#include "convert/HPageData.h"
#include "convert/HTaxGroup.h"
#include "convert/HTaxGroupPair.h"
#include "convert/HTranItem.h"
#include "core/HTag.h"
#include "tests/convert/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!oldfuzz::WriteScratch(data, size)) return 0;
  const bool loaded = qmconvert::LoadPageData(oldfuzz::ScratchPath());
  qmconvert::HPageData* pages = qmconvert::GetPageData();
  if (pages == nullptr) std::abort();  // loading always leaves page data
  if (!loaded && !pages->GetObjects().empty()) std::abort();  // a failed load leaves it empty
  for (const auto& entry : pages->GetObjects()) {
    if (auto* group = dynamic_cast<qmconvert::HTaxGroup*>(entry.second)) {
      std::unique_ptr<HTag> table(group->ToGrpTable());
      if (table->GetChildren("element").size() > group->GetPairs().size()) std::abort();
      for (const auto& pair : group->GetPairs()) pair.second->Recompute();
    }
  }
  // A copy owns objects of its own: freeing the loaded page data leaves it
  // whole.
  std::unique_ptr<ISerializable> copy(qmconvert::HPageData::Create(pages));
  qmconvert::FreePageData();
  if (auto* copied = dynamic_cast<qmconvert::HPageData*>(copy.get())) {
    if (auto* group = dynamic_cast<qmconvert::HTaxGroup*>(copied->Find("HTaxGroup"))) {
      std::unique_ptr<HTag> table(group->ToGrpTable());
    }
  }
  return 0;
}

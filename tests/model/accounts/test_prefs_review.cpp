#include <gtest/gtest.h>

#include <string>

#include "core/EnumTypes.h"
#include "core/ProgramGlobals.h"
#include "model/accounts/CClientPreferences.h"
#include "platform/ProgramFolder.h"

namespace {

// Building the preference store completes the shared defaults of the research
// page and of the default date range, so every reader of the shared defaults
// (the preferences sheet, the research view) sees the texts the store uses.
TEST(ClientPreferenceDefaultsTest, BuildingTheStoreCompletesTheSharedDefaults) {
  const std::string researchPage = "res://" + platform::ExecutablePath() + "/left.htm";
  CClientPreferences prefs;
  const std::pair<int, std::string> completed[] = {
      {ClientPrefURLResearchPage, researchPage},
      {ClientPrefLastDateFrom, "01/01/1900"},
      {ClientPrefLastDateTo, "12/31/1995"},
  };
  for (const auto& [key, value] : completed) {
    ASSERT_NE(FindClientPrefDefault(key), nullptr) << key;
    EXPECT_EQ(std::string(FindClientPrefDefault(key)), value) << key;
    EXPECT_EQ(prefs.GetDefault(key), value) << key;
  }

  // Only the first completion counts: a text handed out stays as it was.
  const char* page = FindClientPrefDefault(ClientPrefURLResearchPage);
  EXPECT_TRUE(CompleteClientPrefDefault(ClientPrefURLResearchPage, "res://elsewhere/left.htm"));
  EXPECT_EQ(FindClientPrefDefault(ClientPrefURLResearchPage), page);
  EXPECT_EQ(std::string(page), researchPage);
  CClientPreferences again;
  EXPECT_EQ(again.GetDefault(ClientPrefURLResearchPage), researchPage);

  // Other keys are never completed, and no key gets an empty completion.
  EXPECT_FALSE(CompleteClientPrefDefault(ClientPrefGroupMethod, "lifo"));
  EXPECT_STREQ(FindClientPrefDefault(ClientPrefGroupMethod), "fifo");
  EXPECT_FALSE(CompleteClientPrefDefault(ClientPrefWashOptions, "x"));
  EXPECT_EQ(FindClientPrefDefault(ClientPrefWashOptions), nullptr);
  EXPECT_FALSE(CompleteClientPrefDefault(ClientPrefLastDateTo, ""));
  EXPECT_STREQ(FindClientPrefDefault(ClientPrefLastDateTo), "12/31/1995");
}

}  // namespace

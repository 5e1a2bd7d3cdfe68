#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ProgramFolder.h"
#include "platform/SecretStore.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// Each test runs in a program home of its own, so it starts without a key.
class SecretStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_keep = platform::ProgramHome();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_home = qmtest::MakeTempFolder(std::string("secrets-") + info->name());
    platform::SetProgramHome(m_home);
  }
  void TearDown() override { platform::SetProgramHome(m_keep); }

  static unsigned Mode(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return 01000;  // no such file
    return st.st_mode & 0777;
  }
  static std::string Sealed(const std::string& secret) {
    std::string stored;
    EXPECT_TRUE(platform::EncryptSecret(secret, stored));
    return stored;
  }

  std::string m_keep;
  std::string m_home;
};

TEST_F(SecretStoreTest, SecretsRoundTripAndNeverShowInTheStoredForm) {
  const std::string secrets[] = {"a", "s3cr3t", "it's \"quoted\" \\ ;--", std::string(200, 'x'),
                                 std::string("nul\0inside", 10), "\xE9t\xE9"};
  for (const std::string& secret : secrets) {
    std::string stored = Sealed(secret);
    EXPECT_TRUE(platform::IsEncryptedSecret(stored));
    EXPECT_EQ(stored.rfind(platform::kSecretMarker, 0), 0u);
    // Short secrets can turn up in random encoded text by chance; the longer
    // ones never may.
    if (secret.size() >= 6) EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
    std::string back = "junk";
    ASSERT_TRUE(platform::DecryptSecret(stored, back));
    EXPECT_EQ(back, secret);
  }
  // A fresh nonce each time: the same secret never gives the same text.
  EXPECT_NE(Sealed("same"), Sealed("same"));
}

TEST_F(SecretStoreTest, EmptySecretStaysEmptyAndMakesNoKey) {
  std::string stored = "x";
  ASSERT_TRUE(platform::EncryptSecret("", stored));
  EXPECT_EQ(stored, "");
  std::string back = "x";
  ASSERT_TRUE(platform::DecryptSecret("", back));
  EXPECT_EQ(back, "");
  EXPECT_FALSE(fs::exists(platform::SecretKeyFilePath()));
}

TEST_F(SecretStoreTest, KeyFileIsMadeOnFirstUseReadableByItsOwnerOnly) {
  const std::string path = platform::SecretKeyFilePath();
  EXPECT_EQ(path, m_home + "/secret.key");
  EXPECT_FALSE(fs::exists(path));
  std::string first = Sealed("pw");
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(fs::file_size(path), 32u);
  // The key is kept: later secrets use it and earlier ones still open.
  std::string second = Sealed("pw2");
  std::string back;
  ASSERT_TRUE(platform::DecryptSecret(first, back));
  EXPECT_EQ(back, "pw");
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(m_home)) files += entry.path().filename() == "secret.key" ? 0 : 1;
  EXPECT_EQ(files, 0);
}

TEST_F(SecretStoreTest, KeyFileOthersCanReadIsTightened) {
  std::string stored = Sealed("pw");
  const std::string path = platform::SecretKeyFilePath();
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  std::string back;
  ASSERT_TRUE(platform::DecryptSecret(stored, back));
  EXPECT_EQ(back, "pw");
  EXPECT_EQ(Mode(path), 0600u);
}

TEST_F(SecretStoreTest, TextWithoutTheMarkerReadsAsItStands) {
  for (const std::string old : {"plainpw", "cGFzc3dvcmQ=", "$gcm1", "gcm1$abc", " $gcm1$x"}) {
    EXPECT_FALSE(platform::IsEncryptedSecret(old)) << old;
    std::string back;
    ASSERT_TRUE(platform::DecryptSecret(old, back));
    EXPECT_EQ(back, old);
  }
  EXPECT_FALSE(fs::exists(platform::SecretKeyFilePath()));
}

TEST_F(SecretStoreTest, ChangedOrCutTextIsAnErrorNeverPartialData) {
  const std::string stored = Sealed("correct horse");
  std::string changed = stored;
  changed[changed.size() / 2] = changed[changed.size() / 2] == 'A' ? 'B' : 'A';
  const std::string marker = platform::kSecretMarker;
  for (const std::string& bad :
       {changed, stored.substr(0, stored.size() - 4), marker, marker + "AAAA", marker + "not base64!",
        marker + "A===", stored + "AAAA"}) {
    std::string back = "left over";
    EXPECT_FALSE(platform::DecryptSecret(bad, back)) << bad;
    EXPECT_EQ(back, "");
  }
}

TEST_F(SecretStoreTest, AnotherInstallationsKeyOrNoKeyCannotOpen) {
  const std::string stored = Sealed("pw");
  // No key at all: nothing opens and no key is made by reading.
  fs::remove(platform::SecretKeyFilePath());
  std::string back;
  EXPECT_FALSE(platform::DecryptSecret(stored, back));
  EXPECT_FALSE(fs::exists(platform::SecretKeyFilePath()));
  // A new key (as on another installation) does not open the old text.
  Sealed("other");
  EXPECT_FALSE(platform::DecryptSecret(stored, back));
  EXPECT_EQ(back, "");
}

TEST_F(SecretStoreTest, DamagedKeyFileIsNeitherUsedNorReplaced) {
  const std::string path = platform::SecretKeyFilePath();
  {
    std::ofstream out(path, std::ios::binary);
    out << "short";
  }
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  std::string stored = "x";
  EXPECT_FALSE(platform::EncryptSecret("pw", stored));
  EXPECT_EQ(stored, "");
  EXPECT_EQ(fs::file_size(path), 5u);  // the file (and whatever it held) stays
}

TEST(SecretMask, MasksEveryNonEmptySecret) {
  EXPECT_EQ(platform::MaskSecret(""), "");
  EXPECT_EQ(platform::MaskSecret("a"), "********");
  EXPECT_EQ(platform::MaskSecret(std::string(40, 'p')), "********");
}

}  // namespace

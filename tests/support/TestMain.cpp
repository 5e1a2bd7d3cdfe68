#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "core/TextConv.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgressJob.h"
#include "platform/SettingsStore.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFolders.h"

namespace qmtest {
namespace {
std::string g_home;
ScriptedMessages g_messages;
// The folders made while the running test runs (none outside a test).
bool g_inTest = false;
std::vector<std::filesystem::path> g_testFolders;

class TestEdgesListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    g_messages.Clear();
    g_inTest = true;
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    g_inTest = false;
    if (std::getenv("QM_KEEP_TEST_HOME")) return;
    for (const std::filesystem::path& folder : g_testFolders) {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    }
    g_testFolders.clear();
  }
};
}  // namespace

const std::string& TestHome() { return g_home; }

std::string MakeTempFolder(const std::string& name) {
  std::filesystem::path p = std::filesystem::path(g_home) / "tmp" / name;
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  if (g_inTest) g_testFolders.push_back(p);
  return p.string();
}

bool LeaveForLooking(const std::string& file, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path target = fs::path(folder) / fs::path(file).filename();
  // A name of this process's own beside the target, then one rename.
  const fs::path part = target.string() + "." + std::to_string(::getpid()) + ".part";
  if (!fs::copy_file(file, part, fs::copy_options::overwrite_existing, ec)) return false;
  fs::rename(part, target, ec);
  if (!ec) return true;
  fs::remove(part, ec);
  return false;
}

int ScriptedMessages::Show(const std::string& text, const std::string& caption, unsigned int flags) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_shown.push_back({text, caption, flags});
  if (m_answers.empty()) return platform::DefaultAnswer(flags);
  int a = m_answers.front();
  m_answers.pop_front();
  return a;
}

bool ScriptedMessages::AskText(const std::string& prompt, const std::string& caption, bool secret,
                               std::string& answer) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_asked.push_back({prompt, caption, secret});
  if (m_texts.empty()) return false;
  std::optional<std::string> text = std::move(m_texts.front());
  m_texts.pop_front();
  if (!text) return false;
  answer = *text;
  return true;
}

bool ScriptedMessages::AskNumber(const std::string& prompt, const std::string& caption, double& value) {
  std::string text;
  if (!AskText(prompt, caption, false, text)) return false;
  value = StrToDouble(text);
  return true;
}

ScriptedMessages& Messages() { return g_messages; }

void FailOnJobNesting() {
  platform::SetJobNestingObserver([](const std::string& what) { ADD_FAILURE() << "nested job: " << what; });
}

ExpectedJobNesting::ExpectedJobNesting(bool refuse) : m_wasRefused(platform::IsJobNestingRefused()) {
  platform::SetJobNestingCheck(refuse);
  platform::SetJobNestingObserver([this](const std::string& what) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_told.push_back(what);
  });
}

ExpectedJobNesting::~ExpectedJobNesting() {
  platform::SetJobNestingCheck(m_wasRefused);
  FailOnJobNesting();
}

std::vector<std::string> ExpectedJobNesting::Told() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_told;
}

}  // namespace qmtest

int main(int argc, char** argv) {
  // A death test's child runs main again and ends inside the test by exit():
  // its own home goes at that exit.
  bool deathTestChild = false;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).find("gtest_internal_run_death_test") != std::string::npos) deathTestChild = true;
  ::testing::InitGoogleTest(&argc, argv);
  qmtest::PrepareProcess();
  std::string base = std::filesystem::temp_directory_path().string() + "/qmtest-XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return 2;
  qmtest::g_home = buf.data();
  if (deathTestChild && !std::getenv("QM_KEEP_TEST_HOME"))
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(qmtest::g_home, ec);
    });
  setenv("QUILLMARK_HOME", qmtest::g_home.c_str(), 1);
  // A job started inside another job is refused, here and in every program
  // the tests start, and fails the test that made it.
  setenv("QUILLMARK_CHECK_JOBS", "1", 0);
  // A second start of the program (qmpro, the shell's probe) waits for the
  // running one's answer as long as a machine busy with other work may take,
  // not the five seconds a person is given: a late answer is not a refusal.
  setenv("QUILLMARK_HANDOFF_WAIT_MS", "600000", 0);
  qmtest::FailOnJobNesting();
  platform::SetProgramHome(qmtest::g_home);
  platform::SettingsStore::Instance().Reload();
  platform::SetMessagePresenter(&qmtest::g_messages);
  ::testing::UnitTest::GetInstance()->listeners().Append(new qmtest::TestEdgesListener);
  int rc = RUN_ALL_TESTS();
  platform::SetJobNestingObserver({});
  qmtest::EndProcess();
  platform::SetMessagePresenter(nullptr);
  if (!std::getenv("QM_KEEP_TEST_HOME")) {
    std::error_code ec;
    std::filesystem::remove_all(qmtest::g_home, ec);
  }
  std::fflush(nullptr);
  _exit(rc);
}

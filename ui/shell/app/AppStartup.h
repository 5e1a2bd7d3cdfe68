#pragma once
#include <string>

class CQuillmarkApp;
class ISettings;

// The steps of the program's start and end that need no window.

// The running program's version, as "current_qm_ver" records it.
inline constexpr const char* kQuillmarkVersion = "3.7.00.10.12.09";
// The product name in titles and message captions.
inline constexpr const char* kQuillmarkProduct = "Quillmark";
// The data set opened at start.
inline constexpr const char* kDefaultDataSet = "default";

// Opens the database of the program home (created when missing) and keeps the
// version settings: when the version that last opened it differs from the
// running one, data of an earlier start is first brought over to the current
// schema (an encrypted dump "Old_QM_Backup_<time>.bk" in the data folder,
// the database built again and the dump loaded back); then "last_qm_ver"
// takes the earlier version (the running one when none was recorded),
// "current_qm_ver" the running one and "last_screen" "0", written to the
// settings file at once. False when the
// database cannot be opened (Database::GetStartError says why) or the data
// cannot be brought over.
bool StartDatabase(ISettings& settings, const std::string& host);
// Removes what writes killed before their end left in the folders the
// program writes into without asking where: the home, the data folder and
// the backup folder of the settings (where Backup and Archive write unless
// told otherwise). Only the new files of replacing writes whose process is
// gone go (platform::RemoveUnfinishedReplacements).
void RemoveUnfinishedWrites(const ISettings& settings);
// Why the last StartDatabase failed when the database opened but its data
// could not be brought over (the data manager's reason, saying that nothing
// was changed where nothing was); empty otherwise.
const std::string& DataUpgradeFailure();

// Begins opening the database of the program home (the local server) on a
// thread of its own, so that the server starts while the window system and
// the program's objects are made ready; the next StartDatabase for the local
// server takes its outcome instead of opening it again. Once a process, with
// the home already decided.
void BeginDatabaseStart();
// Waits until a start begun by BeginDatabaseStart has ended (at once when
// none runs); a process that ends without StartDatabase calls it first.
void AwaitDatabaseStart();

// The window geometry of section "Settings": a value outside its accepted
// range (or not a number) gives its default.
struct WindowGeometry {
  int left = 10;
  int top = 10;
  int width = 770;
  int height = 590;
  // Whether the settings held a width and height of their own; false on a
  // first start, where the window takes its size from the screen.
  bool saved = false;
};
WindowGeometry ReadWindowGeometry();
void WriteWindowGeometry(const WindowGeometry& geometry);

// The data state at start, which decides the greeting.
class StartupAdvisor {
 public:
  virtual ~StartupAdvisor() = default;
  // The current client's accounts.
  int CountAccounts();
  // The current client's transactions that are not duplicates.
  int CountTransactions();
  // The transactions of the account the criteria select; -1 when no single
  // account is selected.
  int CountSelectedTransactions();
  bool IsSelectedAccountSyncable();
  // 0 no accounts; 1 accounts but no transactions; 4 the selected account has
  // transactions or no single account is selected; 2 the selected account has
  // none and is set up for sync download; 3 it has none and is not.
  int State();
  // The tips dialog in that mode (its "startup_tip" in the settings).
  void ShowTips(int mode, ISettings* settings);
};

// The greeting once the start's last screen shows: nothing when
// "startup_tip" is 0; in state 4 with a remembered screen other than Reports
// (137) that screen's advice (the remembered value as the dialog's mode);
// otherwise the prompt of the state. The mode shown, -1 for none.
int GreetAtStart(ISettings& settings, int state, int lastScreen);

// The transaction and report currencies of the selected account ("trans_cur",
// "rpt_cur"); without such an account both are the text of value 0 of the
// "CurrencyType" enumeration.
void SetStartupCurrencies(CQuillmarkApp& app);

// Brings the selection shared by the screens in from the current client's
// preferences.
void LoadAppCriteria(CQuillmarkApp& app);

// The end of the program, in this order: a running sync is cancelled and its
// workers joined; the security-type rules go; the user is marked logged out;
// the shared selection and the client's data are saved; the program-wide
// objects go (the page data and the engine, the web requests, the logger,
// the event table, the symbol cache, the data manager), the enumerations and
// the session last; the settings are saved; the database server is closed.
// Each step is skipped when what it ends does not exist.
void RunExitSequence(CQuillmarkApp& app, ISettings* settings);

// The file named on the command line or handed over by a second start: an
// existing file is imported (HTransImporter::ImportTransactionFile), unless
// the client has no account, which is said instead. An empty text or a path
// that names no file does nothing. False when nothing was imported.
bool ImportStartupFile(const std::string& path);

// Signs the session's user in: a user with a password is asked for it
// (a secret text question); a wrong one says "The password is not correct."
// and asks again. False on Cancel or after three wrong passwords; true at
// once for a user without a password. A damaged stored password
// (UserPasswordDamaged) is refused without asking, with
// kDamagedPasswordMessage. On success the user is marked logged in.
bool LoginUser(const std::string& userId);
inline constexpr int kLoginAttempts = 3;
inline constexpr const char* kDamagedPasswordMessage =
    "The saved password of this user is damaged and cannot be checked. Reset the user's password to sign in.";

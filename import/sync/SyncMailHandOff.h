#pragma once
#include <memory>
#include <string>
#include <vector>

// A mail message handed to the user's mail program: recipients, subject,
// body and attached files (with the names they are shown under).
struct MapiMailMessage {
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::vector<std::string> bcc;
  std::string subject;
  std::string body;
  std::vector<std::string> attachments;      // full paths
  std::vector<std::string> attachmentNames;  // display names
};

// The hand-off of a mail message to the desktop's mail program: load (false
// when the desktop has none), log on, send, unload, each reporting its
// outcome.
class CMapiMailer {
 public:
  virtual ~CMapiMailer() = default;
  virtual bool Load() = 0;
  virtual bool IsLoaded() const = 0;
  virtual bool Logon() = 0;
  virtual bool Send(const MapiMailMessage& message) = 0;
  virtual int GetLastResult() const = 0;
  virtual void Unload() = 0;
};

// The desktop's mail hand-off: "xdg-email" started with an argument vector
// (never through a shell) that carries the subject, each attachment's path
// and each recipient as arguments of their own. The desktop's mail program
// signs itself on, so Logon only checks that the hand-off was loaded. Some
// mail programs stay in the foreground of the hand-off until the user quits
// them, so Send waits a few seconds at most: a hand-off still running then
// counts as handed over (it is reaped when it ends).
class DesktopMailer : public CMapiMailer {
 public:
  bool Load() override;
  bool IsLoaded() const override { return !m_program.empty(); }
  bool Logon() override { return IsLoaded(); }
  bool Send(const MapiMailMessage& message) override;
  int GetLastResult() const override { return m_lastResult; }
  void Unload() override { m_program.clear(); }

  // The argument vector that hands the message to the program. A recipient
  // that begins with "-" goes as a "mailto:" address, never as an option.
  static std::vector<std::string> BuildArguments(const std::string& program, const MapiMailMessage& message);

  // How long Send waits for the hand-off's status, in milliseconds.
  static constexpr int kDefaultWaitMs = 5000;
  static void SetWaitLimit(int milliseconds);

 private:
  std::string m_program;
  int m_lastResult = 0;
};

// The mailer the program uses: the desktop's unless one was installed (tests
// install a fake). Installing null goes back to the desktop's. The installed
// one is not owned.
void SetMailer(CMapiMailer* mailer);
// A mailer for one send: the installed one (not owned by the result), else a
// new desktop mailer.
std::shared_ptr<CMapiMailer> AcquireMailer();

// Mails one message through the program's mailer as every caller does:
// load, log on, send, unload on every path, each failure shown in its own
// message ("no mail program" as string 61316 with the exclamation icon, the
// logon and send failures with the stop icon). True when it was handed over.
// A failure's message ends with failureNote when one is given (what was kept
// and where).
bool HandOffMail(const MapiMailMessage& message, const std::string& failureNote = std::string());

// The texts of the hand-off's failures.
inline constexpr unsigned int kStrNoMailProgram = 61316;
extern const char* const kNoMailProgramText;
extern const char* const kMailLogonFailedText;  // "Unable to login to email client."
extern const char* const kMailSendFailedText;   // "Unable to send data by Email."

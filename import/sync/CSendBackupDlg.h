#pragma once
#include <string>

#include "platform/WizardPage.h"

// "Send Backup Preferences": writes a backup of every account and trade with
// the account numbers, user names and passwords left out, and hands it to the
// desktop's mail program for one recipient (usually the support mailbox). A
// ticket id or initials mark the file name and the subject.
//
// The model holds the two texts and the rules; the form shows them, hands
// every change of a box to OnEmailChanged/OnTicketChanged and writes the
// answer back, and Continue runs OnOK.
class CSendBackupDlg : public WizardPageModel {
 public:
  static constexpr int kTemplateId = 161;
  // Control ids.
  static constexpr int kIdEmail = 1331;
  static constexpr int kIdTicket = 1332;
  static constexpr int kIdContinue = 1;
  static constexpr int kIdCancel = 2;
  static constexpr int kEmailLimit = 70;
  static constexpr int kTicketLimit = 25;

  // The labels, top to bottom.
  static constexpr const char* kEmailPrompt = "Enter email address of the recipient:";
  static constexpr const char* kEmailLabel = "Email:";
  static constexpr const char* kTicketPrompt = "To distinguish the backup filename, enter your ticket id or initials.";
  static std::string TicketHowTo();
  static constexpr const char* kTicketReply =
      "You will receive a reply with a ticket id. Including a ticket id will associate your data with the original "
      "ticket.";
  static constexpr const char* kTicketLabel = "Ticket ID:";
  static constexpr const char* kContentNote =
      "QM will send All Accounts and Transactions. Account Names are included for reference; all account numbers "
      "and passwords are removed.";

  static constexpr const char* kInvalidEmail = "Invalid email address.";
  static constexpr const char* kSent = "Data sent successfully.";
  static constexpr const char* kSaveTitle = "Save Backup Data As...";
  static constexpr const char* kDataFolder = "qm_data_files";
  // The copies written for support have a folder and a name of their own,
  // apart from the user's backups and the safety dumps.
  static constexpr const char* kSupportFolder = "For_Support";
  static constexpr const char* kSupportCopyName = "QM_Support_Copy_";
  static constexpr const char* kSupportCopyRestoreNote =
      "This file is the copy prepared for support: account numbers, user names and passwords are not in it. "
      "After the restore every account's number is empty; enter them again before the next Sync.";

  std::string Caption() const override { return "Send Backup Preferences"; }
  static std::string ControlCaption(int id);
  static std::string ControlTooltip(int id);

  // Shows the dialog through the installed page host (IDCANCEL unshown
  // without one); IDOK once Continue ran, whatever the sending gave.
  int DoModal();

  // The recipient, as the opener presets it or the box holds it.
  const std::string& GetAddress() const { return m_Address; }
  void SetAddress(const std::string& address) { m_Address = address; }
  const std::string& GetTicket() const { return m_Ticket; }
  void SetTicket(const std::string& ticket) { m_Ticket = ticket; }

  // A box's text changed: its first character outside the allowed set (of
  // either case) is removed and the text kept; the answer is the text to
  // write back into the box, which changes again while characters remain
  // to be removed. Continue is enabled exactly while the address is not
  // empty.
  std::string OnEmailChanged(const std::string& text);
  std::string OnTicketChanged(const std::string& text);
  bool IsContinueEnabled() const { return !m_Address.empty(); }

  // An "@" at index 1 or later, and after it a "." that neither follows it
  // directly nor ends the text.
  static bool IsValidEmail(const std::string& address);

  // Continue: an invalid address is refused with the dialog left open;
  // otherwise the backup is written and mailed, "Data sent successfully."
  // (with the file's path on the next line) follows a hand-off that
  // succeeded, and the dialog closes with IDOK.
  void OnOK();

  // The name proposed for the backup at the current time: the ticket and
  // "_" when one is given, "QM_Support_Copy_" and the stamp
  // "YYYYMMDD_HHMMSS".
  std::string DefaultFileName() const;
  // "[ticket]: Quillmark Backup Data", or "Quillmark Backup Data" alone.
  std::string Subject() const;
  // The folder of the mailed backups in the program's home: "For_Support"
  // in its data folder.
  static std::string BackupFolder();
  // True for a file written as the copy for support: its name holds
  // "QM_Support_Copy_" (in any letter case), or it lies in BackupFolder().
  static bool IsSupportCopy(const std::string& path);

  // The path of the last backup written (empty before one).
  const std::string& GetBackupPath() const { return m_BackupPath; }

 private:
  bool SendBackup();
  std::string ChooseBackupPath();
  bool MailBackup(const std::string& path);

  std::string m_Address;
  std::string m_Ticket;
  std::string m_BackupPath;
};

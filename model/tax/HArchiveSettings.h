#pragma once
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/HDateTime.h"

class HTag;
namespace platform {
class ProgressReport;
}

// The prior-year archive: moves the settled trades of past years out of the
// database into an encrypted tax archive file (".ar") and brings them back.
// The archive dialog and the restore command make one on their stack.
//
// The file holds one text, enciphered under the data passphrase and closed by
// an authentication code: "\t<Database>\n", the current client's accounts
// (accts_table), and when trades were archived their symbols with the
// underlyings (sym_table), the trades themselves (trans_table: every stored
// field, the change date included), their stored pairs (grp_table), the
// corporate actions whose trades went (corp_event_table, for reference: the
// actions stay in the database) with their link rows (ca_trans_table), the
// option and journal events (event_table) and the mark-to-market events (for
// reference) with their link rows, then "\t</Database>\n". A restore writes
// each trade's fields back as they were archived (no amount is recomputed on
// the way) and records on each the id it had in the archive.
//
// Which trades go: those of the current client (or of the chosen account)
// dated on or before the cut-off whose lots are settled. A trade stays in the
// database with everything its lots depend on: a lot still open at the
// cut-off, a lot closed after it, a trade paired with one that stays, a loss
// whose disallowed part went into a lot that stays (and the other way
// round), and every trade of an event one of whose trades stays (see
// ArchiveEvents.h: an event leaves whole or not at all), followed as far as
// the pairs and events lead. A trade a corporate action made or closed whose
// action cannot be told whole stops the archive before anything is written.
//
// Archiving finishes the file under a temporary name, reads it back as
// Restore reads it and checks that it holds every chosen trade and passes the
// restore's own check (ArchiveFileCheck.h) before anything is deleted; the
// file then takes its name, and the deletion and the accounts' archive marks
// commit together. Restoring checks the file whole, then imports its accounts,
// symbols, trades and events in one transaction on a worker thread with the
// re-apply of the restored symbols' corporate actions: a table that fails,
// or a re-apply refused, rolls everything back.
// The entries an archive moved or a restore brought back: the trades (the
// actions that open or close a position) and the other entries (income,
// interest, cash and expenses) apart.
struct ArchiveCounts {
  std::size_t trades = 0;
  std::size_t others = 0;
  std::size_t Total() const { return trades + others; }
  // "1 trade and 10 other entries (income, interest, cash or expenses)";
  // a kind that has none is left out; "nothing" when both have none.
  std::string Text() const;
  // Counts the entries of the rows by their trans_action column.
  void CountAction(int action);
};

class HArchiveSettings {
 public:
  HArchiveSettings();
  virtual ~HArchiveSettings();
  HArchiveSettings(const HArchiveSettings&) = delete;
  HArchiveSettings& operator=(const HArchiveSettings&) = delete;

  // Writes the archive folder\fileName and takes its trades out of the
  // database. False with the message set: "Unable to archive prior
  // transaction(s)" when nothing was written (the database untouched; when
  // the file written would not pass the restore's check, followed by "The
  // archive file written for them would not restore: " and why, and no file
  // is left), or
  // "Archive file created successfully but unable to delete prior
  // transaction(s)" when the file is complete but the deletion failed (trades
  // and marks as they were).
  bool Archive(const HDateTime& cutOff, const std::string& folder, const std::string& fileName);
  // The ids of the trades to archive at the cut-off (see above); false when
  // they cannot be read or the current grouping is not available.
  bool CollectArchivableTrades(const HDateTime& cutOff, std::set<std::string>& tradeIds);
  // Restores the archive at the path into the current client. A file that cannot
  // be read, deciphered or parsed shows "Error in File. Cannot parse data." and
  // imports nothing; a file that does not hold together (ArchiveFileCheck.h) is
  // refused naming what is wrong, and imports nothing; a plain (unenciphered)
  // archive is restored only when the user confirms, and the marks of where its
  // trades were restored from are not taken from it (each stands for the trade
  // it is in the file). Trades the accounts hold already (restored before from
  // the same archive trade, or still stored because the archive's deletion never
  // committed, or made by an action of such a lot) are not stored again: when
  // there are such, the user is told and asked first (default No), or, when
  // nothing else is left to restore, told so and nothing is restored (the
  // archive's trades that corporate actions changed or deleted since had made
  // are never restored, and are named as such, never as left to restore); a
  // different trade that only looks the same is no such trade. The trades of an
  // event come back linked to it with their pairs; the restored symbols'
  // corporate actions are then applied again as they stand today from each
  // restored trade's date, in the same transaction (ArchiveRestoreEvents.h), and
  // a refused re-apply stores nothing. Of an archive written before archives
  // kept events, what cannot be linked back is left out whole and named in
  // RestoredMessage. After a restore the groupings are reopened, the symbols of
  // the restored trades are marked changed and regrouped, and the screens are
  // told (NotifyAllPages).
  bool Restore(const std::string& path);

  const std::string& GetMessage() const { return m_strMessage; }
  // How many trades the last Archive that succeeded moved into its file and
  // out of the database; 0 before one did.
  std::size_t ArchivedCount() const { return m_archived.Total(); }
  // The same, trades and other entries apart.
  const ArchiveCounts& Archived() const { return m_archived; }
  // The events that kept trades of the chosen years in the database at the
  // last Archive (an event is archived only whole): "The Split of AAA on
  // 06/01/2012 kept 2 trades (it is archived only whole)".
  const std::vector<std::string>& KeptByEvents() const { return m_KeptByEvents; }
  // What the last Restore that succeeded stored: the archive's entries less
  // those the accounts held already.
  const ArchiveCounts& Restored() const { return m_restored; }
  // "Archived data restored successfully." with what was brought back.
  std::string RestoredMessage() const;
  // True when the last Restore ended because the user answered No (a plain
  // archive, or trades the accounts hold already); nothing was restored.
  bool WasCancelled() const { return m_bCancelled; }
  // The last Restore restored nothing and has told the user why already (a
  // failure, or an archive whose every trade the accounts hold, with
  // nothing else left to restore).
  bool WasReported() const { return m_bReported; }
  // The last Restore found every trade of the archive in its accounts and
  // nothing else to restore; the user was told, nothing was restored.
  bool NothingWasLeft() const { return m_bNothingLeft; }
  // -1 (the default) archives every account of the current client.
  void SetAccountId(int acctId) { m_nAccountId = acctId; }
  int GetAccountId() const { return m_nAccountId; }

 private:
  // When accounts of the current client (found by name) already hold trades
  // of the archive, says how many and in which accounts and that they will
  // not be restored again; when the archive still holds something to restore
  // (other trades, accounts not here, accounts marked archived, securities
  // not stored) it names that and asks whether to restore it (default No),
  // else it says that nothing is left. kHeldGoOn also when no trade is held.
  enum HeldAnswer { kHeldGoOn, kHeldDeclined, kHeldNothingLeft };
  int AskAboutHeldTrades(HTag* tree);

  std::string m_strMessage;
  // Why the trades chosen cannot be archived (an event that would not leave
  // whole); empty when nothing refused them.
  std::string m_strRefusal;
  std::vector<std::string> m_KeptByEvents;
  // What the last Restore could not bring back, for the user; empty when
  // nothing was left out.
  std::string m_strNotice;
  int m_nAccountId = -1;
  ArchiveCounts m_archived;
  ArchiveCounts m_restored;
  // How the last Restore's count came about (see ArchiveRestoreNotes).
  std::size_t m_held = 0;
  std::size_t m_leftForActions = 0;
  std::size_t m_madeAgain = 0;
  bool m_bCancelled = false;
  bool m_bReported = false;
  bool m_bNothingLeft = false;
};

// The restore's import on its worker thread: every "table" child of the
// tree in order (accts_table, sym_table, trans_table, then the event
// tables) into the client, with the re-apply of the restored symbols'
// corporate actions from each trade's date, in one database transaction
// that rolls back whole at the first table that fails or when the re-apply
// is refused or fails. Takes the tree, and deletes it or hands it back in
// the notes when given. 1 when everything
// committed, 0 otherwise; the entries stored are counted into restored when
// given.
//
// What a restore tells after it: the trades of an archive written before
// archives kept events that were left out (named), the archived corporate
// actions changed or deleted since (named), whether actions or their links
// were stored, and, when the re-apply refused the restore, why.
struct ArchiveRestoreNotes {
  std::vector<std::string> leftOut;
  std::vector<std::string> replaced;
  // Events of a new archive over a lot an action changed since had made,
  // left out whole: the event, the lot and why, then its trades.
  std::vector<std::string> eventsLeftOut;
  // Events of a new archive over such a lot made again on the lot the
  // action as it stands makes: the event, the lot it sat on and the lot now.
  std::vector<std::string> eventsRemade;
  std::vector<std::string> storedActions;
  bool changedActions = false;
  std::string refusal;
  // The archive's trades the accounts held already (not stored again), the
  // trades it held that actions changed or deleted since had made (left
  // for the actions as they stand), and the trades those actions made in
  // the restore's re-apply.
  std::size_t held = 0;
  std::size_t leftForActions = 0;
  std::size_t madeAgain = 0;
  // The tree, handed back for the caller to let go of where it costs least.
  std::unique_ptr<HTag> tree;
};

int RestoreArchiveWorker(std::unique_ptr<HTag> tree, const platform::ProgressReport& progress,
                         const std::string& clientId, ArchiveCounts* restored = nullptr,
                         ArchiveRestoreNotes* notes = nullptr);

// Reads the text of an archive file: an enciphered file under the data
// passphrase, else under the built-in one; a file beginning with the plain
// mark "ICWV" (followed by a 4-byte length and the text) as it stands, with
// plain set. False when none of these reads.
bool ReadArchiveText(const std::string& path, std::string& text, bool& plain);

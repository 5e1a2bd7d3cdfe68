#pragma once
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "import/ofx/HOfxError.h"
#include "model/events/RefusedReapplyRows.h"

class DBData;
class HTag;

// An entry of a statement that was not imported (a transaction, a position,
// a security or a whole statement), for the list shown after an import.
struct OfxSkippedEntry {
  std::string statement;  // the statement: its broker and account ids
  std::string fitId;      // the entry's FITID (empty for positions and securities)
  std::string kind;       // the aggregate's name ("BUYDEBT", "POSOTHER", "MFINFO", ...)
  std::string security;   // the UNIQUEID of its security, when it names one
  std::string reason;
  // A transaction entry in words, as an import names a row ("Sell 10 IBM of
  // 03/01/2012"); empty for other entries.
  std::string name;
};

// The setting (section "Settings") that names the host domain of the
// clearing firm's OFX servers, and its default. A broker whose OFX address
// holds that domain sends its statements in the clearing firm's manner.
inline constexpr const char* g_strSettingOfxClearingDomain = "ofx_clearing_domain";
inline constexpr const char* g_strDefaultOfxClearingDomain = "penson.com";

// The model of one OFX response while it is mapped for an account: the
// status errors met on the way, the securities of its security list, the
// symbols known to the program and the transaction ids already stored.
//
// Mapping makes records ("sym_schema", "trans_schema", "corp_event_schema"
// DBData) on the heap; whoever receives them in a vector owns them. The
// model does not own the tag tree: the nodes it keeps belong to the
// caller's tree and are valid while that tree lives.
//
// Securities: MapSecurityList turns "SECLISTMSGSRSV1" / "SECLIST" into
// symbol records, stores the new ones and updates the known ones through
// the symbol cache, and remembers each entry by its "UNIQUEID", so that a
// transaction's "SECID" resolves to the program's symbol name
// (ResolveSecurity). A security whose id is already stored under another
// symbol name is filed under the stored name. A security without ticker is
// named by its SECNAME, cut to the symbol column and made unique; every
// look-up of the entry gives that one name.
//
// Entries left out (an unlisted or refused security, a kind that is not
// imported, a word that is not known) are collected in m_notImported with
// their reason, for the callers to list.
//
// Transactions: MapTransactions turns the aggregates of "INVTRANLIST" into
// transaction records and sorts them into new ones and duplicates by their
// OFX transaction id ("FITID"), held in trans_note_id and compared as it
// reads back once stored. An entry whose FITID is longer than the 255
// characters OFX allows is left out (and listed), never stored cut. An
// entry without a FITID gets an id made from its content (account, kind,
// trade date, security, units, amount and its count among the id-less
// entries of that content in the response), so each is stored once and a
// replay finds it.
// The income booked with a reinvestment carries the purchase's id followed
// by ":INC" and is tested like any other. MapSplits turns the "SPLIT"
// entries into corporate-event records.
class HOfxResponse {
 public:
  HOfxResponse();
  virtual ~HOfxResponse();
  HOfxResponse(const HOfxResponse&) = delete;
  HOfxResponse& operator=(const HOfxResponse&) = delete;

  // ------------------------------------------------------------ status

  // Records the error of the aggregate's "STATUS" when its "SEVERITY" is
  // exactly "ERROR" (once per code); false then. True without an aggregate,
  // without a STATUS and for any other severity.
  bool CheckStatus(HTag* aggregate);
  std::vector<HOfxError>& GetErrors() { return m_errors; }
  bool HasErrors() const { return !m_errors.empty(); }
  void ClearErrors();

  // ------------------------------------------------------------ securities

  // The stored symbols the response is checked against (m_symbolTypeByName,
  // m_symbolByCusip, m_cusipByName, m_storedUnderlying; a CUSIP keeps the
  // first name in name order). Without a root every stored symbol is read.
  // With one, the symbols the security list under it names (by name or id)
  // are read at once, and any other name or id the mapping asks about is read
  // the first time it is asked. False when the symbols cannot be read.
  bool LoadKnownSymbols(HTag* root = nullptr);
  // Maps the security list under the root and stores its symbols: the new
  // ones inserted, the known ones updated (through the symbol cache). When
  // the response holds status errors nothing is stored and the result is
  // false. True without a security list; false when a family failed.
  bool MapSecurityList(HTag* root);
  // The mapping of MapSecurityList without storing: the new symbol records
  // and the records of known symbols go to the two vectors (the caller owns
  // them). False when the list's status is an error or a family failed.
  bool CollectSecurityList(HTag* root, std::vector<DBData*>& newSymbols, std::vector<DBData*>& knownSymbols);
  // Sets sym_name of the record to the symbol of the holder's "SECID" (the
  // settled name of its list entry, or the name its CUSIP is stored under);
  // false when the holder has no SECID, the security is not listed or was
  // not stored.
  bool ResolveSecurity(HTag* holder, DBData& record);
  // sym_name, sym_desc, sym_research (and sym_cur_price when the entry
  // gives a price above 0) of a symbol record from a "SECINFO": the name is
  // the settled name of its entry (see SettledSymbolName), the description
  // the whole SECNAME (and the memo); false without node or record, or when
  // the security has neither ticker nor name.
  bool FillSymbol(HTag* secInfo, DBData* record, int securityType);
  // Appends the record to the new symbols (which then own it) unless its
  // name is known already; false, with the record left to the caller, then.
  bool QueueSymbol(std::vector<DBData*>& newSymbols, DBData* record, int securityType);
  // The underlying of an "OPTINFO": the symbol stored or listed under the
  // CUSIP of its own "SECID" unless that symbol is an option, for broker 13
  // the first word of the option's memo (queued as a new stock); else the
  // underlying stored for the option already, else "!STOCK!". An option is
  // never an underlying. False without a node, and for broker 13 without a
  // "SECINFO".
  bool ResolveUnderlying(HTag* optInfo, std::string& underlying, std::vector<DBData*>& newSymbols);

  // ------------------------------------------------------------ transactions

  // m_knownFitIds from the note ids of the account's stored transactions
  // that the entries of the list may carry: every FITID in it, and each with
  // ":INC" (the income of a reinvestment). Only those ids are asked of the
  // database, however many trades the account holds; an id the list does
  // not show (that of an entry without FITID) is asked when it is tested.
  // False when they cannot be read: then none counts as stored.
  bool LoadKnownFitIds(HTag* tranList);
  // Maps the aggregates of "INVTRANLIST" into new records and duplicates,
  // family by family in this order, each in document order: BUYSTOCK,
  // SELLSTOCK, BUYMF, SELLMF, BUYOPT, SELLOPT, CLOSUREOPT, TRANSFER, JRNLSEC,
  // BUYOTHER, SELLOTHER, INCOME, REINVEST, RETOFCAP, INVEXPENSE; so the first
  // entry of a FITID in that order is the new one. False when an entry
  // failed (entries of the option families are skipped instead); the other
  // entries are still mapped.
  bool MapTransactions(HTag* tranList, std::vector<DBData*>& newRecords, std::vector<DBData*>& duplicates);
  // The corporate-event records of the "SPLIT" entries (entries without
  // "INVTRAN" or with an unlisted security are skipped).
  void MapSplits(HTag* tranList, std::vector<DBData*>& events);
  // Dates, note and note id of the record from the holder's "INVTRAN", and
  // the duplicate test of the note id; false when there is no INVTRAN, its
  // FITID is longer than 255 characters or its trade date lies outside the
  // program's calendar years (FirstCalendarYear to LastCalendarYear).
  bool ReadInvTran(HTag* holder, DBData& record, bool& duplicate);
  // Quantity, price, fees and total of the record from the holder's amounts
  // for the action. Always true.
  bool SetAmounts(DBData& record, HTag* holder, int action);
  // The action of an option word ("BUYTOOPEN", ..., "EXERCISE") for the
  // option of the holder's "SECID", written into the record with its
  // position and type (and the note of the event words). False when the
  // option is not listed or the word or option type is unknown.
  bool MapOptionAction(HTag* holder, DBData& record, const std::string& word, int& action);
  // True for the brokers 8, 17 and 1020, and for a broker whose OFX address
  // holds the clearing firm's domain (the setting above) from its third
  // character on.
  bool IsSpecialBroker() const;

  // ------------------------------------------------------------ storing

  // Stores the response (its first investment statement, or the given
  // "INVSTMTTRNRS" of it) for the program account (its acct_id as text) in
  // one database transaction: the securities, the positions, the balances,
  // the new transactions and the splits land together or not at all. Mode 0
  // is the Sync Download, mode 1 the file import, which also moves the trade
  // time of a new trade that collides with a stored one and keeps nothing of
  // a response with status errors. A step stops writing once a status error
  // is recorded. Duplicates (transactions whose FITID is stored already) go
  // to the caller's vector, which owns them. An entry the database refuses
  // (a number beyond its column, a date outside the years 1 to 9999) is left
  // out and listed with the reason, the rest is stored; a write that fails
  // the transaction itself rolls the whole response back (WriteFailed tells
  // it). The selection is reloaded afterwards. True when every step succeeded; false at once for an empty
  // account id.
  // Every entry left out goes to m_notImported with its reason; a security
  // that the database refuses is left out with the entries that name it, and
  // the rest of the statement is stored.
  //
  // The response's trades and the re-apply of the corporate actions they
  // call for commit together. When that re-apply is refused (or fails) for
  // some symbols, the response is applied again without the new trades of
  // those symbols, each listed as not imported with the refusal.
  bool ApplyOfxResponse(HTag* root, std::vector<DBData*>& duplicates, const std::string& acctId, int mode,
                        HTag* statementSet = nullptr);
  // The positions of "INVSTMTRS": POSSTOCK, then POSOPT, then POSMF entries.
  bool StorePositions(HTag* statement);
  // One position record from a POSSTOCK, POSOPT or POSMF entry; false (the
  // entry left out) without INVPOS, for a POSTYPE other than exactly "LONG"
  // or "SHORT", or an unlisted security.
  bool MapPosition(HTag* entry, std::vector<DBData*>& positions);
  // The balances of "INVBAL"; false without INVBAL, with a status error of
  // INVBAL or with any status error recorded before.
  bool StoreBalances(HTag* statement);
  // The new transactions of "INVTRANLIST" stored, its duplicates handed back.
  bool ProcessTransactionList(HTag* tranList, std::vector<DBData*>& duplicates, int mode);
  // Lists the entry of the transaction list that the record was mapped from
  // as not imported, with the database's reason.
  void NoteRefusedTransaction(HTag* tranList, const DBData& record, const std::string& reason);
  // The same with the whole text of why it was left out.
  void NoteLeftOutTransaction(HTag* tranList, const DBData& record, const std::string& noted);
  // The splits of "INVTRANLIST" as corporate events; a split stored already
  // for the symbol (same date, type, multiple and divisor) is not stored
  // again.
  bool StoreSplits(HTag* tranList);
  // The securities of the security list stored (new ones inserted, known ones
  // updated); false on a status error, a failed family or a refused write.
  bool StoreSecurities(HTag* root);
  // True when a write of the last ApplyOfxResponse was refused by the
  // database (everything of that response was then rolled back).
  bool WriteFailed() const { return m_writeFailed; }
  // The server's message for the write that failed (empty when none did).
  const std::string& WriteError() const { return m_writeError; }
  // What the last ApplyOfxResponse stored of the statement's transactions:
  // the symbols of the rows, the trades (rows that open or close a position)
  // and the other rows. What the corporate actions made at its commit is no
  // row of the statement.
  const std::set<std::string>& StoredSymbols() const { return m_storedSymbols; }
  long long StoredTrades() const { return m_storedTrades; }
  long long StoredOthers() const { return m_storedOthers; }

  // ------------------------------------------------------------ data

  std::string m_acctId;
  int m_brokerId;
  std::string m_dtEnd;
  std::vector<HOfxError> m_errors;
  std::map<std::string, HTag*> m_secNodeById;
  std::map<std::string, int> m_symbolTypeByName;
  std::map<std::string, std::string> m_symbolByCusip;
  // The note ids stored for the account and met in this response, each as it
  // reads back from the database.
  std::set<std::string> m_knownFitIds;
  // The ids (as they read back) already asked of the database: whether it
  // stores them for the account is in m_knownFitIds.
  std::set<std::string> m_askedFitIds;
  // Asks the database which of the ids the account's trades carry; the
  // stored ones join m_knownFitIds, all of them m_askedFitIds.
  bool AskStoredFitIds(const std::vector<std::string>& noteIds);
  std::set<std::string> m_optionsWithoutUnderlying;
  std::string m_brokerOfxUrl;
  bool m_writeFailed = false;
  std::set<std::string> m_storedSymbols;
  long long m_storedTrades = 0;
  long long m_storedOthers = 0;
  std::string m_writeError;
  // Marks the response's write as failed, keeping the server's message of
  // the first failure.
  void NoteWriteFailed();
  // The entries of the last ApplyOfxResponse that were not imported, and
  // the statement's name they carry (its BROKERID and ACCTID unless the
  // caller set one before).
  std::vector<OfxSkippedEntry> m_notImported;
  std::string m_statementName;

  // Records an entry as not imported.
  void NoteSkipped(HTag* entry, const std::string& kind, const std::string& reason);
  // The program's symbol name of a security-list entry, the same for every
  // look-up: its ticker, else its SECNAME, in upper case, cut on a character
  // boundary to the symbol column, and for a name that another security
  // holds already, made unique with a short suffix ("~2", "~3", ...).
  std::string SettledSymbolName(HTag* entry);
  // The width of the symbol column in characters.
  static int SymbolNameLimit();

 private:
  bool MapSecurityFamily(HTag* list, const std::string& family, std::vector<DBData*>& newSymbols,
                         std::vector<DBData*>& knownSymbols);
  // Writes the symbol records one by one; a record the database refuses is
  // reported and its symbol left out (with every entry that names it).
  void WriteSymbols(std::vector<DBData*>& records, bool insert);
  // The entries of the list's children other than the names given.
  void NoteOtherKinds(HTag* list, std::initializer_list<const char*> read, const std::string& reason);

  // The families of MapTransactions; each returns false when an entry failed.
  bool MapStockTrade(HTag* entry, bool buying, std::vector<DBData*>& newRecords, std::vector<DBData*>& duplicates);
  bool MapOptionTrade(HTag* entry, std::vector<DBData*>& newRecords, std::vector<DBData*>& duplicates);
  bool MapTransfer(HTag* entry, std::vector<DBData*>& newRecords, std::vector<DBData*>& duplicates);
  bool MapJournal(HTag* entry, std::vector<DBData*>& newRecords, std::vector<DBData*>& duplicates);
  bool MapOtherTrade(HTag* entry, bool buying, std::vector<DBData*>& newRecords, std::vector<DBData*>& duplicates);
  bool MapIncome(HTag* entry, std::vector<DBData*>& newRecords, std::vector<DBData*>& duplicates);
  bool MapReinvest(HTag* entry, std::vector<DBData*>& newRecords, std::vector<DBData*>& duplicates);
  bool MapCashEntry(HTag* entry, int action, std::vector<DBData*>& newRecords, std::vector<DBData*>& duplicates);

  // The fields of "INVTRAN" without the duplicate test; the note id is the
  // FITID or, for an entry without one, the id made from its content.
  bool ReadInvTranFields(HTag* holder, DBData& record);
  // True when the id is known (a duplicate); otherwise it becomes known. Ids
  // are compared as they read back once stored (see m_knownFitIds).
  bool TestDuplicate(const std::string& noteId);
  // The id of an entry without FITID (see above).
  std::string ContentNoteId(HTag* holder, HTag* invTran);
  // The symbol's type from m_symbolTypeByName; false when it is missing.
  bool SymbolTypeOf(const DBData& record, int& type) const;
  // Trade and settle time of day set to hour:00:00 (broker 9).
  static void FixTradeTime(DBData& record, int hour);
  static void SetAction(DBData& record, int action);

  // The aggregate name of the entry being mapped (part of a content id).
  std::string m_entryKind;
  // Entries without FITID met so far, by their content.
  std::map<std::string, int> m_idlessCounts;
  // Why the entry being mapped was refused (empty: no particular reason).
  std::string m_skipReason;
  // The settled symbol name of each security-list entry.
  std::map<const HTag*, std::string> m_nameByEntry;
  // sym_cusid of a known symbol name (stored, or added by this response).
  std::map<std::string, std::string> m_cusipByName;
  // Securities of the list that are not mapped, by UNIQUEID, with the reason.
  std::map<std::string, std::string> m_unmappedIds;
  // Symbols the database refused: entries naming them are left out.
  std::set<std::string> m_unstoredNames;
  // The new trades that met a refused re-apply of their symbol's corporate
  // actions: left out, with the notice why.
  RefusedReapplyRows m_leftOut;
  // One application of the response (ApplyOfxResponse); refused gets the
  // symbols whose re-apply refused the commit, when that was what failed it,
  // and notice the engine's words of it.
  bool ApplyOnce(HTag* root, std::vector<DBData*>& duplicates, int mode, HTag* statementSet,
                 std::set<std::string>& refused, std::string& notice);
  // The stored underlying of each stored option.
  std::map<std::string, std::string> m_storedUnderlying;
  // Reads the stored symbols of those names and ids (as sym_cusid holds
  // them) that were not asked before, in one read; a symbol read by its id
  // also counts for that id's first name.
  bool AskStoredSymbols(const std::vector<std::string>& names, const std::vector<std::string>& ids);
  // Reads the stored symbols the condition selects (all without one); byId
  // is the SQL of whether a row was asked for by its id.
  bool ReadStoredSymbols(const std::string& byId, const std::string& where);
  void KnowName(const std::string& name);
  void KnowCusip(const std::string& id);
  // Set by LoadKnownSymbols with a root: names and ids not read yet are read
  // when asked about.
  bool m_symbolsOnDemand = false;
  std::set<std::string> m_askedNames;
  std::set<std::string> m_askedCusips;
};

// Replaces every "&amp;" by "&" until none is left; no other entity is
// decoded.
void UnescapeAmp(std::string& text);

// The text of the child chain below the node ("SECID", "UNIQUEID"), passed
// through Trim; empty when a link is missing.
std::string OfxChildText(const HTag* node, std::initializer_list<const char*> path);

// The sign-on status code under the root ("SIGNONMSGSRSV1" / "SONRS" /
// "STATUS" / "CODE"), trimmed; false when the root or a link is missing.
bool GetSignOnStatusCode(HTag* root, std::string& code);

#pragma once
#include <ostream>
#include <string>

#include "core/HDateTime.h"
#include "core/HTable.h"

class HChunkBuffer;
class OfxSyncEngine;

// A new GUID: 36 upper-case hexadecimal characters in the groups
// 8-4-4-4-12 with hyphens, from a random (version 4) UUID.
std::string CreateGuidString();

// A request or reply as the OFX log may hold it: the value of every element
// that names the user's sign-on or stands for it ("USERID", "SESSCOOKIE",
// "ACCESSTOKEN", and the secrets "USERPASS", "NEWUSERPASS", "USERKEY",
// "USERCRED1", "USERCRED2", "AUTHTOKEN", "ACCESSKEY"; any letter case, in
// SGML and XML alike) reads "*******", and an "ACCTID" shows only its last
// four characters. A value runs from the end of its start tag to the next
// '<' or line end. Everything else is unchanged.
std::string MaskOfxLogText(const std::string& text);

// The message of an HTTP status other than 200.
std::string ServerErrorText(int status);

// One work item of a Sync Download (an account and one date window) as an OFX
// request: built from the work row, posted to the broker's server, its reply
// parsed and stored. Made by the engine's worker for the item and deleted
// when the item is done. Every notification goes to the engine's listener
// under the engine's listener lock.
class OfxSyncRequest {
 public:
  OfxSyncRequest(OfxSyncEngine* engine, int workIndex);
  OfxSyncRequest(OfxSyncEngine* engine, int workIndex, const std::string& newPassword);
  virtual ~OfxSyncRequest() = default;
  OfxSyncRequest(const OfxSyncRequest&) = delete;
  OfxSyncRequest& operator=(const OfxSyncRequest&) = delete;

  // Header and body of the request for the work row. False, the text left
  // as it is, when a cancel was requested. The masked copy goes to the OFX
  // log (channel 2) at level 5.
  bool BuildRequest(std::string& text, const HRow& row, bool include1099);
  // The OFX header of version 1 (SGML) or 2 (XML); broker 2 gets a fresh
  // file id. Any other version writes nothing.
  static void WriteOfxHeader(std::ostream& out, int version, int brokerId);

  // Posts the request of the work row to the URL (https only) and collects
  // the reply; true when the server answered 200.
  bool PostRequest(const std::string& url, HChunkBuffer& reply);
  // Parses and stores the reply for the account; true when it was stored
  // without errors (acct_last_sync then set).
  bool ProcessResponse(const std::string& acctId, HChunkBuffer& reply, const std::string& brokId);

  // The time of this item, UTC, taken just before posting; DTCLIENT and the
  // account's last sync come from it.
  void SetReferenceTime(const HDateTime& utc) { m_referenceTime = utc; }
  const HDateTime& GetReferenceTime() const { return m_referenceTime; }
  // The work row the request was built from (set by BuildRequest).
  void SetRow(const HRow& row) { m_row = row; }
  bool PasswordChangeNeeded() const { return m_passwordChangeNeeded; }
  // The masked text written to the OFX log by the last BuildRequest.
  const std::string& LogText() const { return m_logText; }

  void ReportStatus(const std::string& text);
  void ReportMessage(const std::string& text);
  void ReportError(int code, const std::string& text);
  void ReportProgress(int percent);
  // Why the item failed: the first error reported, "canceled" after a
  // cancel, else "no statement was received".
  std::string FailureReason() const;

 private:
  // The stage message: prefix, then the window "m/d/y to m/d/y".
  std::string StageMessage(const std::string& prefix) const;
  void ReportFailure();

  int m_workIndex;
  OfxSyncEngine* m_engine;
  bool m_passwordChangeNeeded = false;
  bool m_canceled = false;
  std::string m_firstError;
  std::string m_newPassword;
  bool m_changePassword = false;
  HDateTime m_referenceTime;
  HRow m_row;
  std::string m_logText;
};

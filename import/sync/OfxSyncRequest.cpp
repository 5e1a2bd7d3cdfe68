/*
 * Builds the OFX text that one work item posts and the masked copy of it that the log may hold.
 * BuildRequest turns a work row into a date window in UTC, adjusts the sign-on fields for
 * particular brokers, then renders the same tag tree twice: with the real values for the server
 * and with hidden ones for the log. The row it was given stays in the object, where the stage
 * messages and the reply handling read it later. MaskOfxLogText also serves the logging of
 * replies, so it works on plain text and needs no parsed tree.
 */
#include "import/sync/OfxSyncRequest.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "core/HLog.h"
#include "import/sync/HOfxRequestTags.h"
#include "import/sync/OfxSyncEngine.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HBrokers.h"

namespace {

constexpr int kOfxLogChannel = 2;
constexpr int kOfxLogLevel = 5;
constexpr const char* kMasked = "*******";

// A packed date column: 0 when empty or not a number.
PackedTime PackedOf(const std::string& text) {
  // Leading digits are enough: "20240131x" gives 20240131, while "x1" gives 0, which callers treat
  // as an unset date.
  if (text.empty()) return 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str()) return 0;
  return static_cast<PackedTime>(value);
}

// Fourteen digits without a zone suffix, so 5 March 2024 14:07:09 becomes "20240305140709". The
// time is written as it stands; callers convert to UTC first.
std::string OfxTime(const HDateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(),
                t.GetMinute(), t.GetSecond());
  return text;
}

// A row shorter than expected reads as empty text, so a missing column takes the same defaults as
// a blank one.
std::string Column(const HRow& row, int column) {
  return column < static_cast<int>(row.size()) ? row[column] : std::string();
}

// All but the last four characters of an account number hidden.
std::string MaskAccountNumber(const std::string& number) {
  // "123456789" becomes "*****6789"; a number of four characters or fewer comes back whole.
  if (number.size() <= 4) return number;
  return std::string(number.size() - 4, '*') + number.substr(number.size() - 4);
}

// The elements whose whole value never reaches the OFX log.
const char* const kSignOnElements[] = {"USERID",   "SESSCOOKIE", "ACCESSTOKEN", "USERPASS",  "NEWUSERPASS",
                                       "USERKEY",  "USERCRED1",  "USERCRED2",   "AUTHTOKEN", "ACCESSKEY"};

std::string UpperAscii(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

std::string MaskOfxLogText(const std::string& text) {
  // Only ASCII letters change and the length stays the same, so a position found in the upper-case
  // copy is valid in the original text.
  const std::string upper = UpperAscii(text);
  // Each masked value: where it starts, how long it is and what replaces it;
  // the start tags of different elements never overlap.
  struct Value {
    size_t from;
    size_t length;
    std::string masked;
  };
  std::vector<Value> values;
  auto each = [&](const std::string& name, auto&& mask) {
    const std::string open = "<" + name + ">";
    for (size_t at = upper.find(open); at != std::string::npos; at = upper.find(open, at + open.size())) {
      size_t from = at + open.size();
      size_t to = text.find_first_of("<\r\n", from);
      // A value that ends the text without a closing tag or line end is still masked. Blanks
      // around a value stay in the output, and an empty value adds nothing.
      if (to == std::string::npos) to = text.size();
      while (from < to && (text[from] == ' ' || text[from] == '\t')) ++from;
      while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
      if (from < to) values.push_back({from, to - from, mask(text.substr(from, to - from))});
    }
  };
  for (const char* name : kSignOnElements) each(name, [](const std::string&) { return std::string(kMasked); });
  each("ACCTID", [](const std::string& number) { return MaskAccountNumber(number); });
  // Values were gathered element by element, not in text order; the single copying pass below
  // needs them ascending.
  std::sort(values.begin(), values.end(), [](const Value& a, const Value& b) { return a.from < b.from; });
  std::string out;
  out.reserve(text.size());
  size_t done = 0;
  for (const Value& value : values) {
    if (value.from < done) continue;
    out.append(text, done, value.from - done);
    out += value.masked;
    done = value.from + value.length;
  }
  out.append(text, done, std::string::npos);
  return out;
}

std::string CreateGuidString() {
  // One generator per thread, seeded on its first use, so account workers running at the same time
  // share no generator state and need no lock.
  thread_local std::mt19937_64 generator([] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }());
  unsigned char bytes[16];
  for (int i = 0; i < 16; i += 8) {
    // Two 64-bit draws fill the 16 bytes, lowest byte first.
    const std::uint64_t value = generator();
    for (int j = 0; j < 8; ++j) bytes[i + j] = static_cast<unsigned char>(value >> (8 * j));
  }
  // Only the high bits are forced, the rest stay random: A7 becomes 47 here, and FF becomes BF in
  // the next step.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant 1
  char text[40];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

OfxSyncRequest::OfxSyncRequest(OfxSyncEngine* engine, int workIndex) : m_workIndex(workIndex), m_engine(engine) {}

// Setting the change flag makes BuildRequest add a password change to the sign-on and
// ProcessResponse look for the server's answer to it.
OfxSyncRequest::OfxSyncRequest(OfxSyncEngine* engine, int workIndex, const std::string& newPassword)
    : m_workIndex(workIndex), m_engine(engine), m_newPassword(newPassword), m_changePassword(true) {}

void OfxSyncRequest::WriteOfxHeader(std::ostream& out, int version, int brokerId) {
  if (version == 1) {
    out << "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
           "COMPRESSION:NONE\nOLDFILEUID:NONE\n";
    // The empty line after this field separates the version 1 header from the body.
    out << "NEWFILEUID:" << (brokerId == 2 ? CreateGuidString() : std::string("NONE")) << "\n\n";
  } else if (version == 2) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << "<?OFX OFXHEADER=\"200\" VERSION=\"201\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" NEWFILEUID=\""
        << (brokerId == 2 ? CreateGuidString() : std::string("NONE")) << "\"?>\n";
  }
}

bool OfxSyncRequest::BuildRequest(std::string& text, const HRow& row, bool include1099) {
  // Tested before anything is assigned, so a canceled call leaves the caller's text and the stored
  // row untouched.
  if (m_engine && m_engine->GetState() == OfxSyncEngine::kCancelRequested) return false;
  m_row = row;

  // An empty, unreadable or unknown version falls back to 1, so WriteOfxHeader always gets a
  // version it writes.
  int version = std::atoi(Column(row, AcctColBrokOfxVer).c_str());
  if (version != 1 && version != 2) version = 1;
  // Made once, outside the tree builder, so the sent request and its logged copy carry the same
  // id.
  const std::string runGuid = CreateGuidString();

  // The window, local time.
  HDateTime start, end;
  const std::string method = Column(row, AcctColSyncMthd);
  // "1" takes the window stored in the row. "0" continues from the last statement end, else the
  // last sync, else 1 January 1995, up to now. Other values leave both ends unset for the defaults
  // below.
  if (method == "1") {
    start = PackedOf(Column(row, AcctColSyncDtStrt));
    end = PackedOf(Column(row, AcctColSyncDtEnd));
  } else if (method == "0") {
    start = PackedOf(Column(row, AcctColLastDtEnd));
    if (start.IsZero()) start = PackedOf(Column(row, AcctColLastSync));
    if (start.IsZero()) start = HDateTime(1995, 1, 1);
    end = HDateTime::Now();
  }
  HDateTime reference = m_referenceTime;
  if (reference.IsZero()) reference = HDateTime::NowUtc();
  if (start.IsZero()) {
    HDateTime local = reference;
    local.UtcToLocal();
    // With a reference time in 2024 the window starts on 1 January 2019. The local year is used
    // because the window is still in local time here.
    start = HDateTime(local.GetYear() - 5, 1, 1);
  }
  if (end.IsZero()) end = HDateTime::Now();
  start.LocalToUtc();
  end.LocalToUtc();
  // Compared only after both ends are set and in UTC. A start later than the end is pulled back to
  // it, so the window is never reversed.
  if (start > end) start = end;

  // The broker of the account.
  int brokerId = -1;
  {
    DBQueryResult brokerRows;
    BrokerTable brokers;
    if (brokers.GetAccountBrokerUrl(brokerRows, Column(row, AcctColId)) && brokerRows.size() > 0 &&
        !brokerRows[0].empty())
      brokerId = std::atoi(brokerRows[0][0].c_str());
  }

  std::ostringstream header;
  WriteOfxHeader(header, version, (brokerId == 2 || brokerId == 17) ? brokerId : -1);

  const std::string username = Column(row, AcctColUsername);
  std::string userId = username;
  std::string appId = Column(row, AcctColBrokAppId);
  std::string appVer = Column(row, AcctColBrokAppVer);
  if (brokerId == 2) {
    appId = "BFOLD";
    appVer = "0300";
  } else if (brokerId == 17 && username.rfind("07-", 0) != 0) {
    // The prefix is added once: "1234" becomes "07-1234", while "07-1234" stays as it is.
    userId = "07-" + username;
  }
  // Like the run id, fixed before the two trees are built so that both show the same value.
  const std::string pinGuid = m_changePassword ? CreateGuidString() : std::string();
  const std::string org = Column(row, AcctColBrokOrg), fid = Column(row, AcctColBrokFid);
  const std::string dtClient = OfxTime(reference);
  const std::string dtStart = OfxTime(start), dtEnd = OfxTime(end);

  auto buildTree = [&](bool masked) {
    // The institution element needs both its organization and its id; with either one empty it is
    // left out.
    HOfxFi* fi = (!org.empty() && !fid.empty()) ? new HOfxFi(org, fid) : nullptr;
    auto* signon = new HOfxSignonMsgsRqV1(new HOfxSonRq(dtClient, masked ? kMasked : userId,
                                                        masked ? kMasked : Column(row, AcctColPass), appId, appVer,
                                                        fi));
    if (m_changePassword)
      signon->AddChild(new HOfxPinChTrnRq(
          pinGuid, new HOfxPinChRq(masked ? kMasked : username, masked ? kMasked : m_newPassword)));
    auto root = std::make_unique<HOfxRoot>(signon);
    const std::string acctNum = Column(row, AcctColNum);
    root->AddChild(new HOfxInvStmtMsgsRqV1(new HOfxInvStmtTrnRq(
        runGuid, new HOfxInvStmtRq(new HOfxInvAcctFrom(Column(row, AcctColBrokBid),
                                                       masked ? MaskAccountNumber(acctNum) : acctNum),
                                   new HOfxIncTran(true, dtStart, dtEnd), new HOfxIncPos(), false, true))));
    if (include1099)
      root->AddChild(new HOfxTax1099MsgsRqV1(new HOfxTax1099TrnRq(runGuid, new HOfxTax1099Rq("1990"))));
    return root;
  };
  auto render = [&](const HTag& tree) {
    std::ostringstream body;
    tree.WriteSgml(body, version == 2 ? 0 : 1, 0, brokerId != 2);
    return body.str();
  };

  text = header.str() + render(*buildTree(false));
  // The copy is built from hidden values and then masked again as text. The second pass leaves an
  // account number such as "*****6789" unchanged. The copy is kept even when the log is off, since
  // LogText returns it.
  m_logText = "*** Ofx Query ***\n" + MaskOfxLogText(header.str() + render(*buildTree(true)));
  HLog* log = HLog::Instance();
  if (log && log->IsEnabled(kOfxLogChannel, kOfxLogLevel)) log->Write(kOfxLogChannel, m_logText);
  return true;
}

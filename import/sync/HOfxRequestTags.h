#pragma once
#include <string>

#include "core/HTag.h"

// The aggregates of an OFX investment-statement request. Each names its tag
// and adds its content in request order: leaf elements as attributes (kept in
// document order), aggregates as owned children. Values are stored escaped
// ("&", "<", ">" as OFX entities), so no value can change the request's
// structure; the tag writer then writes them as they stand.

// "&", "<" and ">" of the text as "&amp;", "&lt;" and "&gt;".
std::string OfxEscape(const std::string& text);

class HOfxFi : public HTag {
 public:
  HOfxFi(const std::string& org, const std::string& fid);
};

class HOfxSonRq : public HTag {
 public:
  // fi may be null (no "FI"); an empty appId or appVer is sent as "Money" or "0900".
  HOfxSonRq(const std::string& dtClient, const std::string& userId, const std::string& password,
            const std::string& appId, const std::string& appVer, HOfxFi* fi);
};

class HOfxSignonMsgsRqV1 : public HTag {
 public:
  explicit HOfxSignonMsgsRqV1(HOfxSonRq* sonRq);
};

class HOfxRoot : public HTag {
 public:
  explicit HOfxRoot(HOfxSignonMsgsRqV1* signon);
};

class HOfxPinChRq : public HTag {
 public:
  HOfxPinChRq(const std::string& userId, const std::string& newPassword);
};

class HOfxPinChTrnRq : public HTag {
 public:
  HOfxPinChTrnRq(const std::string& trnUid, HOfxPinChRq* pinChRq);
};

class HOfxInvAcctFrom : public HTag {
 public:
  HOfxInvAcctFrom(const std::string& brokerId, const std::string& acctId);
};

class HOfxIncTran : public HTag {
 public:
  HOfxIncTran(bool include, const std::string& dtStart, const std::string& dtEnd);
};

class HOfxIncPos : public HTag {
 public:
  HOfxIncPos();
};

class HOfxInvStmtRq : public HTag {
 public:
  HOfxInvStmtRq(HOfxInvAcctFrom* account, HOfxIncTran* incTran, HOfxIncPos* incPos, bool openOrders, bool balance);
};

class HOfxInvStmtTrnRq : public HTag {
 public:
  HOfxInvStmtTrnRq(const std::string& trnUid, HOfxInvStmtRq* request);
};

class HOfxInvStmtMsgsRqV1 : public HTag {
 public:
  explicit HOfxInvStmtMsgsRqV1(HOfxInvStmtTrnRq* transaction);
};

class HOfxTax1099Rq : public HTag {
 public:
  explicit HOfxTax1099Rq(const std::string& taxYear);
};

class HOfxTax1099TrnRq : public HTag {
 public:
  HOfxTax1099TrnRq(const std::string& trnUid, HOfxTax1099Rq* request);
};

class HOfxTax1099MsgsRqV1 : public HTag {
 public:
  explicit HOfxTax1099MsgsRqV1(HOfxTax1099TrnRq* transaction);
};

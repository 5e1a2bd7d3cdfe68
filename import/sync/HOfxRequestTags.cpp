/*
 * Builds the parts of an OFX request as a tree of tags, from the inside out: inner aggregates are
 * created first and passed to the constructor of the one that encloses them. Sign-on nests as OFX,
 * SIGNONMSGSRQV1, SONRQ, FI, while statement, tax and password requests each wrap their content in
 * a transaction tag that carries a TRNUID. The order of the SetAttribute and AddChild calls is the
 * order of the elements in the request, so it must not be rearranged.
 */
#include "import/sync/HOfxRequestTags.h"

std::string OfxEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the source text, so the "&" of an entity just written is not escaped again.
  // Escaping a value twice would change it: "A&B" gives "A&amp;B", and a second call would give
  // "A&amp;amp;B".
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c; break;
    }
  }
  return out;
}

HOfxFi::HOfxFi(const std::string& org, const std::string& fid) : HTag("FI") {
  SetAttribute("ORG", OfxEscape(org));
  SetAttribute("FID", OfxEscape(fid));
}

HOfxSonRq::HOfxSonRq(const std::string& dtClient, const std::string& userId, const std::string& password,
                     const std::string& appId, const std::string& appVer, HOfxFi* fi)
    : HTag("SONRQ") {
  SetAttribute("DTCLIENT", OfxEscape(dtClient));
  SetAttribute("USERID", OfxEscape(userId));
  SetAttribute("USERPASS", OfxEscape(password));
  SetAttribute("LANGUAGE", "ENG");
  // FI has its place between LANGUAGE and APPID, which is why the child is added in the middle of
  // the attributes.
  if (fi) AddChild(fi);
  SetAttribute("APPID", appId.empty() ? std::string("Money") : OfxEscape(appId));
  SetAttribute("APPVER", appVer.empty() ? std::string("0900") : OfxEscape(appVer));
}

HOfxSignonMsgsRqV1::HOfxSignonMsgsRqV1(HOfxSonRq* sonRq) : HTag("SIGNONMSGSRQV1") { AddChild(sonRq); }

HOfxRoot::HOfxRoot(HOfxSignonMsgsRqV1* signon) : HTag("OFX") { AddChild(signon); }

HOfxPinChRq::HOfxPinChRq(const std::string& userId, const std::string& newPassword) : HTag("PINCHRQ") {
  SetAttribute("USERID", OfxEscape(userId));
  // The new password goes into its own element here; the sign-on's USERPASS is set separately in
  // HOfxSonRq.
  SetAttribute("NEWUSERPASS", OfxEscape(newPassword));
}

HOfxPinChTrnRq::HOfxPinChTrnRq(const std::string& trnUid, HOfxPinChRq* pinChRq) : HTag("PINCHTRNRQ") {
  SetAttribute("TRNUID", OfxEscape(trnUid));
  AddChild(pinChRq);
}

HOfxInvAcctFrom::HOfxInvAcctFrom(const std::string& brokerId, const std::string& acctId) : HTag("INVACCTFROM") {
  SetAttribute("BROKERID", OfxEscape(brokerId));
  SetAttribute("ACCTID", OfxEscape(acctId));
}

HOfxIncTran::HOfxIncTran(bool include, const std::string& dtStart, const std::string& dtEnd) : HTag("INCTRAN") {
  SetAttribute("DTSTART", OfxEscape(dtStart));
  SetAttribute("DTEND", OfxEscape(dtEnd));
  SetAttribute("INCLUDE", include ? "Y" : "N");
}

HOfxIncPos::HOfxIncPos() : HTag("INCPOS") { SetAttribute("INCLUDE", "Y"); }

HOfxInvStmtRq::HOfxInvStmtRq(HOfxInvAcctFrom* account, HOfxIncTran* incTran, HOfxIncPos* incPos, bool openOrders,
                             bool balance)
    : HTag("INVSTMTRQ") {
  AddChild(account);
  AddChild(incTran);
  // INCOO stands between the INCTRAN and INCPOS aggregates, and INCBAL follows both.
  SetAttribute("INCOO", openOrders ? "Y" : "N");
  AddChild(incPos);
  SetAttribute("INCBAL", balance ? "Y" : "N");
}

HOfxInvStmtTrnRq::HOfxInvStmtTrnRq(const std::string& trnUid, HOfxInvStmtRq* request) : HTag("INVSTMTTRNRQ") {
  SetAttribute("TRNUID", OfxEscape(trnUid));
  AddChild(request);
}

HOfxInvStmtMsgsRqV1::HOfxInvStmtMsgsRqV1(HOfxInvStmtTrnRq* transaction) : HTag("INVSTMTMSGSRQV1") {
  AddChild(transaction);
}

HOfxTax1099Rq::HOfxTax1099Rq(const std::string& taxYear) : HTag("TAX1099RQ") {
  SetAttribute("TAXYEAR", OfxEscape(taxYear));
}

HOfxTax1099TrnRq::HOfxTax1099TrnRq(const std::string& trnUid, HOfxTax1099Rq* request) : HTag("TAX1099TRNRQ") {
  SetAttribute("TRNUID", OfxEscape(trnUid));
  AddChild(request);
}

HOfxTax1099MsgsRqV1::HOfxTax1099MsgsRqV1(HOfxTax1099TrnRq* transaction) : HTag("TAX1099MSGSRQV1") {
  AddChild(transaction);
}

/*
 * Holds editable copies of a report header's labels while the dialog runs and writes them back on
 * request. The constructor and the setters cut each text to its limit, and restricted mode turns
 * the broker, name and tax setters into no-ops. GetLabels then copies the held values into a
 * header and builds the period text from the application's report range.
 */
#include "screens/accounts/HPrintLabelsDialog.h"

#include "core/AppState.h"
#include "core/TextConv.h"

HPrintLabelsDialog::HPrintLabelsDialog(const HReportHeader& header, int restricted)
    : m_restricted(restricted),
      m_broker(Utf8Left(header.broker, kBrokerLimit)),
      m_account(Utf8Left(header.account, kAccountLimit)),
      m_name(Utf8Left(header.name, kNameLimit)),
      m_taxId(Utf8Left(header.taxId, kTaxIdLimit)),
      m_footNote(Utf8Left(header.footNote, kFootNoteLimit)),
      m_date(COleDateTime::GetCurrentTime()) {}

void HPrintLabelsDialog::SetBroker(const std::string& text) {
  if (!IsRestricted()) m_broker = Utf8Left(text, kBrokerLimit);
}
void HPrintLabelsDialog::SetAccount(const std::string& text) { m_account = Utf8Left(text, kAccountLimit); }
void HPrintLabelsDialog::SetUserName(const std::string& text) {
  if (!IsRestricted()) m_name = Utf8Left(text, kNameLimit);
}
void HPrintLabelsDialog::SetTaxId(const std::string& text) {
  if (!IsRestricted()) m_taxId = Utf8Left(text, kTaxIdLimit);
}
void HPrintLabelsDialog::SetFootNote(const std::string& text) { m_footNote = Utf8Left(text, kFootNoteLimit); }

COleDateTime HPrintLabelsDialog::FirstDate() { return COleDateTime(1900, 1, 1, 0, 0, 0); }

// The clock is read once, so year, month and day belong to the same day even when midnight passes
// during the call.
COleDateTime HPrintLabelsDialog::LastDate() {
  const COleDateTime now = COleDateTime::GetCurrentTime();
  return COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 23, 59, 59);
}

// Overwrites the five texts, the print date and the period text of the header passed in.
void HPrintLabelsDialog::GetLabels(HReportHeader& header, int rangeKind) const {
  header.name = m_name;
  header.taxId = m_taxId;
  header.broker = m_broker;
  header.account = m_account;
  header.footNote = m_footNote;
  if (m_date.GetStatus() == COleDateTime::valid)
    header.datePrinted = HDateTime(m_date.GetYear(), m_date.GetMonth(), m_date.GetDay(), m_date.GetHour(),
                                   m_date.GetMinute(), m_date.GetSecond());
  else
    header.datePrinted = HDateTime(kInvalidPackedTime);
  FormatReportPeriodText(header.period, GetQuillmarkApp()->m_ReportRange, rangeKind);
}

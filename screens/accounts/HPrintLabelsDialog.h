#pragma once
#include <string>

#include "core/HReportHeader.h"
#include "import/wizard/WizardPage.h"
#include "platform/OleDateTime.h"

// The print labels of a report ("Edit Print Labels"): the date printed, the
// broker, account, user or company name, tax reference and foot note that
// the report's head and foot carry. The texts are taken from the report's
// header record, cut to the field limits; the date starts at now. In
// restricted mode the broker, tax reference and user/company cannot be edited
// (they pass through unchanged).
class HPrintLabelsDialog : public WizardPageModel {
 public:
  static constexpr std::size_t kBrokerLimit = 30;
  static constexpr std::size_t kAccountLimit = 30;
  static constexpr std::size_t kNameLimit = 30;
  static constexpr std::size_t kTaxIdLimit = 20;
  static constexpr std::size_t kFootNoteLimit = 80;

  HPrintLabelsDialog(const HReportHeader& header, int restricted);
  std::string Caption() const override { return "Edit Print Labels"; }
  bool IsRestricted() const { return m_restricted == 1; }

  const std::string& Broker() const { return m_broker; }
  const std::string& Account() const { return m_account; }
  const std::string& UserName() const { return m_name; }
  const std::string& TaxId() const { return m_taxId; }
  const std::string& FootNote() const { return m_footNote; }
  void SetBroker(const std::string& text);
  void SetAccount(const std::string& text);
  void SetUserName(const std::string& text);
  void SetTaxId(const std::string& text);
  void SetFootNote(const std::string& text);

  // The date printed; not valid when the picker holds no date.
  const COleDateTime& DatePrinted() const { return m_date; }
  void SetDatePrinted(const COleDateTime& date) { m_date = date; }
  // The picker's range: 1900-01-01 00:00:00 to today 23:59:59.
  static COleDateTime FirstDate();
  static COleDateTime LastDate();

  // Continue: closes with IDOK.
  void OnContinue() { EndPage(kAnswerOk); }
  int DoModal() { return RunPage(); }

  // Writes the labels into the record; the date printed is the picker's (all
  // fields ones without a valid date); the period text is the report range's
  // text of the range kind.
  void GetLabels(HReportHeader& header, int rangeKind) const;

 private:
  int m_restricted;
  std::string m_broker, m_account, m_name, m_taxId, m_footNote;
  COleDateTime m_date;
};

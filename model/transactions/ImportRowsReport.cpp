/*
 * Words the closing message of an import and hands the finished report from the importer to its
 * caller. The report waits in one thread-local slot: SetImportRowsReport overwrites the slot and
 * marks it filled, and TakeImportRowsReport empties it, so both must run on the same thread. Text
 * prints the counts, the rows left out and the notices.
 */
#include "model/transactions/ImportRowsReport.h"

#include <utility>

#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/HEnum.h"

namespace {
thread_local ImportRowsReport t_report;

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}
// The number as written, without trailing zeros of its decimals (a number
// beyond a double's digits is not rounded).
std::string Plain(const std::string& number) {
  std::string text = Trim(number);
  // Only plain decimals are shortened: "35.00" becomes "35." and then "35", while "100" has no
  // point and keeps its zeros, and "1.50E10" is left alone for its letter.
  if (text.find('.') != std::string::npos && text.find_first_not_of("0123456789.-+") == std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}
}  // namespace

std::string ImportRowName(const std::string& action, const std::string& quantity, const std::string& symbol,
                          const std::string& tradeDate, const std::string& price, const std::string& which) {
  std::string word = Trim(action);
  // Only an action made of digits is looked up; a word, or a number without a friendly name, stays
  // as given.
  if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos)
    if (const HEnum* actions = HEnum::GetEnum("TransAction")) {
      const std::string friendly = actions->GetFriendlyString(StrToInt(word));
      if (!friendly.empty()) word = friendly;
    }
  const HDateTime traded(Trim(tradeDate));
  const std::string cost = Plain(price);
  return word + " " + Plain(quantity) + " " + Trim(symbol) +
         (traded.GetValue() > 0 ? " of " + DateToText(traded) : std::string()) +
         (cost.empty() ? std::string() : " at " + cost) +
         (Trim(which).empty() ? std::string() : " (" + Trim(which) + ")");
}

std::string ImportRowsReport::Text(std::size_t named) const {
  if (!filled) return std::string();
  std::string text = std::to_string(stored) + " of " + Count(decoded, "transaction", "transactions") +
                     (stored == 1 ? " was" : " were") + " stored.";
  if (!leftOut.empty()) {
    text += "\n" + Count(leftOut.size(), "transaction was", "transactions were") + " left out:";
    for (std::size_t i = 0; i < leftOut.size() && i < named; ++i)
      text += "\n  " + leftOut[i].name + " - " + leftOut[i].reason;
    // With 12 rows left out and named at 10, this reads "2 more in the log".
    if (leftOut.size() > named) text += "\n  ... (" + std::to_string(leftOut.size() - named) + " more in the log)";
  }
  if (unreadLines > 0)
    text += "\n" + Count(unreadLines, "line", "lines") + " of the file gave no transaction (named in the log).";
  if (!notices.empty()) text += "\n\n" + notices;
  return text;
}

void SetImportRowsReport(ImportRowsReport report) {
  t_report = std::move(report);
  t_report.filled = true;
}

ImportRowsReport TakeImportRowsReport() {
  ImportRowsReport report = std::move(t_report);
  // Moving leaves the counts and the filled flag behind, so the slot is reset; a second take then
  // returns filled false.
  t_report = ImportRowsReport();
  return report;
}

/*
 * Reads numbers from text, writes numbers as text, and answers small questions about trade
 * actions, pro-rating and holding periods. The strict readers all end in ReadNumber and differ
 * only in how they report a failure: through an error string, a ValueReadError or a log entry.
 * ProRate goes through StrToDouble instead and raises no such error.
 */
#include "services/ValueHelpers.h"

#include "model/tax/HTermGroups.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "model/tax/HTermGroups.h"
#include "model/transactions/TransActionRules.h"
#include "services/ServiceLogger.h"

namespace {

std::string ReadError(const char* reader, const std::string& text) {
  return std::string(reader) + "(\"" + text + "\")";
}

template <typename T>
bool ReadNumber(const char* reader, const std::string& text, T& value, std::string& error) {
  std::istringstream in(text);
  // Failed extraction stores 0 or the type's limit, so it goes into a local and the caller's value
  // changes only on success. An integer too large for the type fails too.
  T read{};
  if (!(in >> read)) {
    error = ReadError(reader, text);
    return false;
  }
  value = read;
  return true;
}

}  // namespace

bool ToInt(const std::string& text, int& value, std::string& error) {
  return ReadNumber("ToInt", text, value, error);
}

bool ToDouble(const std::string& text, double& value, std::string& error) {
  return ReadNumber("ToDouble", text, value, error);
}

int ToInt(const std::string& text) {
  int value = 0;
  std::string error;
  if (!ToInt(text, value, error)) throw ValueReadError(error);
  return value;
}

double ToDouble(const std::string& text) {
  double value = 0;
  std::string error;
  if (!ToDouble(text, value, error)) throw ValueReadError(error);
  return value;
}

// On failure the caller's value keeps what it held before, so the result must be checked before
// value is used.
bool ToIntOrLog(const std::string& text, int& value, int record) {
  std::string error;
  if (ToInt(text, value, error)) return true;
  ServiceLogger::Instance()->Error(error, record);
  return false;
}

bool ToDoubleOrLog(const std::string& text, double& value, int record) {
  std::string error;
  if (ToDouble(text, value, error)) return true;
  ServiceLogger::Instance()->Error(error, record);
  return false;
}

std::string IntToText(int value) { return std::to_string(value); }

std::string UIntToText(unsigned int value) { return std::to_string(value); }

// Large values lose digits here: 1234567 becomes "1.23457e+06".
std::string DoubleToText(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

std::string AmountToText(double value) {
  // Handled before formatting, because printf may add a sign to a NaN and the zero trimming below
  // expects digits.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The first call only measures; the buffer then gets one extra byte for the terminator, which
  // the resize removes again.
  const int size = std::snprintf(nullptr, 0, "%.6f", value);
  if (size <= 0) return "nan";
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.6f", value);
  text.resize(static_cast<size_t>(size));
  const size_t point = text.find('.');
  if (point != std::string::npos) {
    // "10.500000" is cut after the 5 to "10.5"; in "3.000000" the last character other than 0 is
    // the point itself, so it goes too and "3" remains.
    const size_t last = text.find_last_not_of('0');
    text.erase(last == point ? point : last + 1);
  }
  // A tiny negative such as -0.0000001 is formatted as "-0.000000" and trimmed to "-0".
  if (text == "-0") text = "0";
  return text;
}

PackedTime DateTextToValue(const std::string& text) { return ParseDateTime(text); }

// The program's action rules hold the same tables (one copy in the process).
int ActionToPos(int action) { return TransPosOfAction(action); }

int ActionToType(int action) { return TransTypeOfAction(action); }

std::string PosTextOfAction(int action) { return IntToText(ActionToPos(action)); }

std::string TypeTextOfAction(int action) { return IntToText(ActionToType(action)); }

// With a = "4", b = "2", c = "10" and negate 1 the result is 10 * 2 / 4 = 5, returned as -5. A
// negate value other than 1 leaves the sign alone.
double ProRate(const std::string& a, const std::string& b, const std::string& c, int negate) {
  double divisor = StrToDouble(a);
  if (divisor == 0.0) return 0.0;
  double result = StrToDouble(c) * StrToDouble(b) / divisor;
  if (negate == 1) result *= -1.0;
  return result;
}

int HoldingPeriodOf(const std::string& opened, const std::string& closed) {
  // The program's one term rule: calendar dates only.
  return HoldingPeriodClass(HDateTime(opened), HDateTime(closed));
}

int ExpireActionOf(int action, int securityType) {
  switch (action) {
    case TransActionBuyCall:
      return TransActionExpireBuyCall;
    case TransActionBuyPut:
      return TransActionExpireBuyPut;
    case TransActionSaleCallToOpen:
      return TransActionExpireSaleCallOpen;
    case TransActionSalePutToOpen:
      return TransActionExpireSalePutOpen;
    case TransActionJournalIn:
      // The only case that needs securityType; the other actions already tell call from put.
      return securityType == SecurityTypeCall ? TransActionExpireBuyCall : TransActionExpireBuyPut;
    default:
      return TransActionIgnore;
  }
}

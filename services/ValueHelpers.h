#pragma once
// Small value helpers shared by the importer, the layouts, the security-master
// update, smart time and option expiry.
#include <stdexcept>
#include <string>

#include "core/HDateTime.h"

// Reads an integer from the start of the text as stream extraction does
// (leading blanks skipped, anything after the number ignored). False, value
// unchanged, when no number can be read; error then holds ToInt("text").
bool ToInt(const std::string& text, int& value, std::string& error);
// The same for a floating-point number; the error text is ToDouble("text").
bool ToDouble(const std::string& text, double& value, std::string& error);
// The same two reads for the import and expiry runs: a text that holds no
// number is written to the import log (ServiceLogger) at level "Error" with
// the record number (-1 for none), and the caller goes on with the next
// record.
bool ToIntOrLog(const std::string& text, int& value, int record = -1);
bool ToDoubleOrLog(const std::string& text, double& value, int record = -1);

// A number that a broker row must hold but does not: what() is the reader's
// error text (ToInt("text") or ToDouble("text")). Thrown only inside the
// decoding of one row, which catches it, logs it and leaves the row out; it
// never leaves the library.
class ValueReadError : public std::runtime_error {
 public:
  explicit ValueReadError(const std::string& error) : std::runtime_error(error) {}
};
// The two reads of a row's decoding: the value, or ValueReadError.
int ToInt(const std::string& text);
double ToDouble(const std::string& text);

// Decimal digits, a minus sign for negative values, no grouping.
std::string IntToText(int value);
std::string UIntToText(unsigned int value);
// Stream insertion with the default format (six significant digits).
std::string DoubleToText(double value);
// The value to the millionth, the precision the store keeps, whatever its
// size: fixed notation, no grouping, no trailing zeros ("10459.99", "3",
// "-0.5"); "nan" or "inf" for a value that is no number, which no number
// column takes.
std::string AmountToText(double value);
// The packed date-time that ParseDateTime reads from the text.
PackedTime DateTextToValue(const std::string& text);

// The TransPos (1 Open, 2 Close, 0 N/A) and TransType (1 Long, 2 Short,
// 3 Both, 0 N/A) of a TransAction value; -1 for Currency Conversion, Ignore
// and every value outside 0..56.
int ActionToPos(int action);
int ActionToType(int action);
// IntToText of ActionToPos / ActionToType.
std::string PosTextOfAction(int action);
std::string TypeTextOfAction(int action);

// c x b / a, each text read as a number (commas, "$" and "%" ignored),
// negated when negate is 1; 0 when a reads as 0.
double ProRate(const std::string& a, const std::string& b, const std::string& c, int negate);

// The HeldType of a lot opened and closed at the given date texts, by
// calendar date (the time of day does not count): 1 short term, 2 long term
// (closed more than one year after the opening date), 3 very long term (more
// than five years).
int HoldingPeriodOf(const std::string& opened, const std::string& closed);

// The expiry action of an opening option trade: Buy Call -> Buy Call - Expired,
// Buy Put -> Buy Put - Expired, Sell Call to Open and Sell Put to Open -> their
// expired forms, Journal In -> Buy Call - Expired for a call (SecurityType 1)
// and Buy Put - Expired otherwise; Ignore for any other action.
int ExpireActionOf(int action, int securityType);

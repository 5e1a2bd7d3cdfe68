/*
 * Turns an OFX status code into an error through a fixed table. The constructor parses the text
 * and passes the number to SetCode, which asks MessageOf for the message and falls back to the
 * unknown error when there is none.
 */
#include "import/ofx/HOfxError.h"

#include "core/TextConv.h"

namespace {

struct StatusText {
  int code;
  const char* message;
};

const StatusText kStatusTexts[] = {
    {2000, "General OFX Error"},
    {2002, "General Account Error"},
    {2003, "Account Not Found"},
    {2004, "Account Has Been Closed"},
    {2005, "Account Not Authorized"},
    {2019, "Duplicate Request"},
    {2020, "Invalid Date Sent To Server"},
    {2027, "Invalid Date Range Sent To Server"},
    {12250, "Transaction Downloads Not Supported"},
    {12251, "Position Downloads Not Supported"},
    {12252, "Positions not available for date"},
    {12253, "Open Order Downloads Not Supported"},
    {12254, "Balance Downloads Not Supported"},
    {12500, "One or more securities not found"},
    {15000, "Must change PIN"},
    {15500, "Invalid Username or Password"},
    {15503, "Could not change PIN"},
};

}  // namespace

// The table has no entry for 0, so text that is no number ends as code -1.
HOfxError::HOfxError(const std::string& codeText) { SetCode(StrToInt(codeText)); }

const char* HOfxError::MessageOf(int value) {
  for (const StatusText& entry : kStatusTexts)
    if (entry.code == value) return entry.message;
  return nullptr;
}

void HOfxError::SetCode(int value) {
  if (const char* text = MessageOf(value)) {
    code = value;
    message = text;
    detail.clear();
    return;
  }
  // The number passed in is not kept: 2001, which is unlisted, leaves only -1.
  code = -1;
  message = "Unknown Ofx Error";
  detail = "default msg";
}

#pragma once
#include <string>

// One OFX status error: the status code with its message from the table of
// known codes, or code -1 "Unknown Ofx Error" with the detail "default msg"
// for any other code.
class HOfxError {
 public:
  HOfxError() = default;
  // Built from the code's text (read as a whole number, 0 when it is none).
  explicit HOfxError(const std::string& codeText);
  virtual ~HOfxError() = default;
  HOfxError(const HOfxError&) = default;
  HOfxError& operator=(const HOfxError&) = default;

  // Fills the error from the table: a listed code keeps its number and
  // message with an empty detail; any other code becomes -1.
  void SetCode(int code);

  // The message of a listed code; null for any other.
  static const char* MessageOf(int code);

  int code = 0;
  std::string message;
  std::string detail;
};

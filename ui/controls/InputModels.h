#pragma once
#include <string>
#include <utility>
#include <vector>

// The rules of the two number dialogs, without windows.

// The settlement price: a plain decimal number.
class GenericInputModel {
 public:
  static constexpr const char* kCaption = "Settlement Price";
  static constexpr const char* kPrompt =
      "Enter the Settlement Price then select OK. The Add Transaction dialog will open with the amount calculated.";
  static constexpr const char* kRefused = "Please enter a valid number.";

  explicit GenericInputModel(double value) : m_value(value) {}

  // What the field shows first: "0" for 0, else the value with six decimals.
  std::string InitialText() const;
  // Empty when the text is taken, else the reason. Taken: digits with at most
  // one point, not ending in it, that read as a number other than 0, or "0"
  // itself; refused: signs, blanks, grouping, letters, "00", "12.", "1.2.3".
  static std::string Check(const std::string& text);
  // The number a taken text stands for.
  static double Read(const std::string& text);
  // Help texts by control id.
  static const std::vector<std::pair<unsigned int, std::string>>& HelpTexts();

 private:
  double m_value;
};

// A real value within plus or minus one thousand million.
class NumericInputModel {
 public:
  static constexpr const char* kCaption = "Enter Value";
  static constexpr const char* kDefaultLabel = "Enter Value: ";
  static constexpr const char* kNotANumber = "Please enter a number.";
  static constexpr const char* kTooLarge = "Value exceeds the maximum limit, Please modify";
  static constexpr const char* kNegative = "A total cannot be negative. Please enter 0 or more.";
  static constexpr int kMaxLength = 20;
  static constexpr double kLimit = 1000000000.0;

  // The prompt: the caller's label, or the default one when it is empty.
  static std::string Prompt(const std::string& label);
  // A reason followed by the range the value takes ("It takes 0 to
  // 1,000,000,000." when negative is off).
  static std::string Refusal(const char* reason, bool negative);
  // The value as the field shows it (up to 15 significant digits, "0" for 0).
  static std::string Format(double value);
  // Empty with the number in value when the text is taken, else the reason
  // (value untouched). A number may have blanks around it, a sign, a fraction
  // and an exponent; with negative off, a number below 0 is refused.
  static std::string Check(const std::string& text, double& value, bool negative = true);
  static const std::vector<std::pair<unsigned int, std::string>>& HelpTexts();
};

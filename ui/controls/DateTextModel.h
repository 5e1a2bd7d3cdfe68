#pragma once
#include <string>

// The rules of a typed date, without windows: when a text holds a whole date,
// whether it is one and whether it lies in the field's range. Dates are typed
// month first, as the program shows them.

struct CalendarDay {
  int year = 0;
  int month = 0;
  int day = 0;
};

class DateTextModel {
 public:
  // True when the text has the shape of a whole date: month, day and a
  // four-digit year separated by "/", "-" or "." (blanks around it allowed),
  // or eight digits MMDDYYYY. Whether it is a real date is not looked at.
  static bool IsComplete(const std::string& text);

  // True when the text is a whole date (IsComplete) and the caret (a
  // character index) ends one of its parts typed to full width: two digits
  // of month or day, four of the year, all eight of MMDDYYYY. Typing that
  // finishes a part so is where the whole date is checked while typing; a
  // part typed halfway is not checked yet.
  static bool FinishesPart(const std::string& text, int caret);

  // Empty with the day in out when the text is a whole date from first to
  // last (both included); else, out untouched, the message that tells the
  // user: the field's name, what was typed and the dates the field takes.
  static std::string Check(const std::string& text, const std::string& field, const CalendarDay& first,
                           const CalendarDay& last, CalendarDay& out);

  // The day as MM/DD/YYYY.
  static std::string Show(const CalendarDay& day);

  // The field's name from its label: the mnemonic marker and a trailing
  // colon left off ("&From:" gives "From").
  static std::string FieldName(const std::string& label);
};

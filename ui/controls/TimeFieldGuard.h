#pragma once
#include <string>

#include <QDateTimeEdit>
#include <QObject>
#include <QTime>

// Keeps a time field from reading two typed digits as two sections, or
// dropping one without a word. The time edit moves on to the next section
// after one digit that no second digit could complete ("9" in the hour), so
// "99" would become 09:09; after a digit it can complete ("1") it waits, and
// silently drops a second digit out of range ("19"). The guard takes a digit
// typed right after the first as the second digit of the first's section:
// out of that section's range it is refused with a message naming the field
// and the range, and the time is put back as it was before the first digit.
// The first digit replaces the section's whole value wherever the caret
// stands in it (after Home), as it does after Tab. A separator typed after
// digits that moved the edit on to the next section is taken as that move
// ("9:9" is 09:09), not as a second one that skips a section; Shift pressed
// on its own before the separator changes nothing. In a 12-hour field an
// hour typed as 0 ("0", "00") is midnight, 12 AM, whatever half of the day
// the field showed. A part typed last as one digit that a second could
// still complete ("5" of the second) is that part's value once the field
// is left or Enter ends the typing: the time stored is the time shown
// (10:30:05), in 12- and 24-hour fields alike.
class TimeFieldGuard : public QObject {
 public:
  // The guard belongs to the edit; field is the name the message uses.
  static TimeFieldGuard* Watch(QDateTimeEdit* edit, std::string field);

  // The refusal of a two-digit value typed in the section; empty when the
  // section takes it.
  static std::string Refusal(const std::string& field, QDateTimeEdit::Section section, bool twelveHours,
                             int value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TimeFieldGuard(QDateTimeEdit* edit, std::string field);
  void Forget();
  bool TwelveHours() const;
  // The hour of a 12-hour field holds one typed "0" and nothing more yet.
  bool HourZeroTyped() const;
  // Sets the time to midnight with the minute and second it had, and, when
  // moveOn, selects the section after the hour.
  void TakeMidnight(bool moveOn);
  // The time the field's text shows, each part read as it stands (one
  // digit as its value); invalid when the text is no time.
  QTime Shown() const;
  // Sets the time to the time shown when they differ.
  void TakeShown();

  QDateTimeEdit* m_edit;
  std::string m_field;
  // The section of the last digit typed, the digits typed in it in a row,
  // the first of them and the time before it.
  QDateTimeEdit::Section m_section = QDateTimeEdit::NoSection;
  int m_count = 0;
  int m_first = 0;
  QTime m_before;
};

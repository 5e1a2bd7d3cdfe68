#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include <QObject>

class QLineEdit;

// Watches one edit of a form: when the user leaves it holding what the field
// cannot take (no number in a number field, more characters than the field
// holds), the user is told with a message naming the field and the edit
// keeps its focus and its text as typed. Every key reaches the edit as in any
// other field; nothing typed is dropped or cut.
//
// Install it after the form's own filter on the edit: it then sees the edit
// losing focus first, and the form sees it only for a text the field takes.
class NumberFieldGuard : public QObject {
 public:
  struct Rule {
    bool number = true;        // the text must be a number
    bool minusAllowed = true;  // a number may be below zero
    std::size_t limit = 0;     // the most characters; 0 for no limit
    bool whole = false;        // a number must be whole and not below zero
    // The field's own check, in place of the number rule above: the form's
    // model judges the text and its refusal (naming the field and the range
    // it takes) is what the user is told; empty when the field takes it.
    std::function<std::string(const std::string& text)> check = nullptr;
  };

  // The guard belongs to the edit. The field's name comes from the edit's
  // buddy label, or the label just left of it, unless one is given. The
  // holder is the widget that takes the focus for the edit (an editable
  // combo box for its line), the edit itself when none is given.
  static NumberFieldGuard* Watch(QLineEdit* edit, Rule rule, std::string field = {}, QWidget* holder = nullptr);

  // The refusal for the edit's present text; empty when the field takes it.
  std::string Refusal() const;

  // True while the focus goes to the form's Cancel (or Close) button: a
  // field left that way is let go, the form is being dismissed.
  static bool FocusGoesToCancel();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  NumberFieldGuard(QLineEdit* edit, QWidget* holder, Rule rule, std::string field);
  std::string FieldName() const;

  QLineEdit* m_edit;
  QWidget* m_holder;
  Rule m_rule;
  std::string m_field;
  bool m_refusing = false;
};

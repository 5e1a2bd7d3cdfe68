#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

// The two short-lived editors a list lays over one of its cells: a text box
// and a drop-down choice list. The editor takes the list's font and the
// keyboard focus; when it loses the focus it reports the end of the edit to
// the list (row, column and the text, or none when the user cancelled with
// Escape) and goes away. Return ends the edit with the text, Escape without.

// The end of an in-place edit: the cell and the editor's text, none when the
// edit was cancelled.
using InPlaceEditEnd = std::function<void(int row, int column, const std::optional<std::string>& text)>;

// The dialog id the editable list gives its editors.
inline constexpr int kInPlaceEditorId = 4660;

class GInPlaceEdit : public QLineEdit {
 public:
  // The editor is a child of the list's viewport; the list gives the font,
  // the right edge the editor grows to and takes the focus back.
  GInPlaceEdit(int row, int column, const QString& text, QWidget* list, QWidget* parent, InPlaceEditEnd onEnd);

  int Row() const { return m_row; }
  int Column() const { return m_column; }
  bool IsCancelled() const { return m_cancelled; }
  // Opens the edit: the initial text all selected, the focus here.
  void Start();
  // The list goes away first: no end is reported any more.
  void Detach() { m_onEnd = nullptr; }
  // Ends the edit as Escape does: the text is dropped, the list takes the
  // focus back.
  void Cancel();
  // Typed characters the owner refuses are dropped (pasted text is not
  // filtered).
  void SetCharFilter(std::function<bool(int code)> accepts) { m_accepts = std::move(accepts); }
  // What the cell cannot take: the message for a text, empty when it is
  // taken. A refused text is told when the edit is left (by Return or the
  // focus) and the edit stays open with the text as typed; leaving toward
  // the form's Cancel or Close drops the edit without a word.
  void SetRefusal(std::function<std::string(const QString& text)> refusal) { m_refusal = std::move(refusal); }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // A double click on an amount ("2,564.10", "0.00") selects all of it, so
  // that what is typed next replaces the whole amount; on other text it
  // selects the word as usual.
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void GrowToText();
  void End();

  int m_row;
  int m_column;
  QString m_initialText;
  bool m_cancelled = false;
  bool m_ended = false;
  QPointer<QWidget> m_list;
  InPlaceEditEnd m_onEnd;
  std::function<bool(int code)> m_accepts;
  std::function<std::string(const QString& text)> m_refusal;
};

class GInPlaceCombo : public QComboBox {
 public:
  GInPlaceCombo(int row, int column, const std::vector<std::string>& choices, int selection, QWidget* list,
                QWidget* parent, InPlaceEditEnd onEnd);

  int Row() const { return m_row; }
  int Column() const { return m_column; }
  bool IsCancelled() const { return m_cancelled; }
  // Opens the edit: the choices in, the initial selection chosen, the focus here.
  void Start();
  void Detach() { m_onEnd = nullptr; }
  void Cancel();

  void hidePopup() override;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void End();

  int m_row;
  int m_column;
  std::vector<std::string> m_choices;
  int m_selection;
  bool m_cancelled = false;
  bool m_ended = false;
  QPointer<QWidget> m_list;
  InPlaceEditEnd m_onEnd;
};

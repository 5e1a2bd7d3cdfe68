#pragma once
#include <QPointer>
#include <functional>
#include <utility>
#include <QWidget>

#include "screens/framework/ControlInterfaces.h"

// How a screen model reads and writes the text of a label, an edit field or
// a button, and enables or disables it. The view creates one per control it
// registers; the view's host owns it from then on. A control that is gone
// reads as empty and ignores what is set. afterSet, when given, runs after
// every text the model sets (a view that places the control by its text).
class HControlAdapter : public ITextControl, public IButtonControl {
 public:
  explicit HControlAdapter(QWidget* control, std::function<void()> afterSet = {})
      : m_Control(control), m_AfterSet(std::move(afterSet)) {}

  std::string GetText() const override;
  void SetText(const std::string& text) override;
  void Enable() override;
  void Disable() override;
  bool IsEnabled() const override;
  void SetFocus() override;
  QWidget* Control() const { return m_Control; }

 private:
  QPointer<QWidget> m_Control;
  std::function<void()> m_AfterSet;
};

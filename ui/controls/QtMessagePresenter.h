#pragma once
#include <memory>
#include <string>

#include "platform/MessageBox.h"

class QAbstractButton;
class QMessageBox;
class QWidget;

// Message boxes and questions in windows. Callable from any thread: a call
// from a worker is run on the user-interface thread while the worker waits
// (that thread must be in an event loop then, as it is while a job's progress
// dialog runs). Shown while a job runs, a box or question is answered by its
// own keys and clicks whatever the job's window holds back for after the job.
class QtMessagePresenter : public platform::MessagePresenter {
 public:
  // The boxes are shown over the parent (not owned; may be null).
  explicit QtMessagePresenter(QWidget* parent = nullptr);

  int Show(const std::string& text, const std::string& caption, unsigned int flags) override;
  bool AskText(const std::string& prompt, const std::string& caption, bool secret, std::string& answer) override;
  // Asked with the settlement-price dialog, the prompt and caption given (or
  // its own when empty).
  bool AskNumber(const std::string& prompt, const std::string& caption, double& value) override;

 private:
  QWidget* m_parent;
};

// The box Show shows for the flags, not yet shown: the icon of the icon bits
// (the exclamation for OK, OK/Cancel, Yes/No/Cancel and Yes/No boxes without
// them), the buttons, the default button (the second with kMbDefButton2) and
// the caption (the application title when empty). Call on the
// user-interface thread.
std::unique_ptr<QMessageBox> BuildMessageBox(const std::string& text, const std::string& caption, unsigned int flags,
                                             QWidget* parent = nullptr);

// The button id (platform::kIdOk ...) of a box's button; for none (the box
// was closed) the id its Escape gives.
int MessageBoxAnswer(const QMessageBox& box, const QAbstractButton* clicked, unsigned int flags);

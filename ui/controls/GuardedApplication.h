#pragma once
#include <functional>
#include <string>

#include <QApplication>

// The program's application object. Whatever an event handler throws (a
// paint, a click, a timer, a queued call) is caught where the toolkit hands
// the event over, so that no exception passes through the toolkit's event
// loop, which cannot take one: the loop would be left half unwound and a
// later event could end the process.
//
// What was caught goes to the innermost catcher on the user-interface thread
// (a job's progress window while its loop runs keeps it for the message that
// names the job); with none, it is written to standard error and the user is
// told in a message once the event loop is free again.
class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Takes, for its lifetime, what event handlers throw on the user-interface
// thread (the innermost one alive gets it). Made and destroyed on that thread.
class HandlerFailureCatch {
 public:
  explicit HandlerFailureCatch(std::function<void(const std::string&)> caught);
  ~HandlerFailureCatch();
  HandlerFailureCatch(const HandlerFailureCatch&) = delete;
  HandlerFailureCatch& operator=(const HandlerFailureCatch&) = delete;

  // Hands a failure to the innermost catcher; false when there is none.
  static bool Tell(const std::string& what);

 private:
  std::function<void(const std::string&)> m_caught;
  HandlerFailureCatch* m_outer;
};

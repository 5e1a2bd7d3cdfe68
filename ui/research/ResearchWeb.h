#pragma once
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>
#include <functional>

class QWebEngineProfile;

namespace researchweb {
// What the browsing panes need before the application object exists: the
// "res" scheme of our own pages registered, and the engine's sandbox off when
// the program runs as root (it cannot run there otherwise). No shared
// graphics context is made at start: the panes draw without one, and the
// program's start stays as quick as before.
void PrepareWebEngine();
}  // namespace researchweb

// A pane's page: every navigation first asks the hook (address, how it came
// about, main frame); false cancels it.
class ResearchPage : public QWebEnginePage {
 public:
  using Hook = std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)>;
  ResearchPage(QWebEngineProfile* profile, QObject* parent);
  void SetBeforeNavigate(Hook hook) { m_Hook = std::move(hook); }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  Hook m_Hook;
};

// Shows a pane's every request, as it is about to be sent, to the watcher
// (which may block it); the engine says there which page's origin asked for
// it.
class ResearchRequestWatch : public QWebEngineUrlRequestInterceptor {
 public:
  using Watcher = std::function<void(QWebEngineUrlRequestInfo& info)>;
  ResearchRequestWatch(Watcher watcher, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent), m_Watcher(std::move(watcher)) {}
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (m_Watcher) m_Watcher(info);
  }

 private:
  Watcher m_Watcher;
};

// Serves "res:" addresses from our own LEFT.HTM and RIGHT.HTM by file name,
// whatever the folder or letter case; any other name is not found.
class ResSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

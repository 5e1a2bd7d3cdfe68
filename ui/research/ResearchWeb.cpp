/*
 * Sets up the program's own res scheme for the web engine, lets a hook veto a page's navigations,
 * and answers res requests from resources built into the program. PrepareWebEngine must run first,
 * because the engine accepts new schemes only before it starts.
 */
#include "ui/research/ResearchWeb.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <cstdlib>
#include <unistd.h>

#include "screens/research/ResearchRules.h"

namespace researchweb {

void PrepareWebEngine() {
  static bool done = false;
  if (done) return;
  done = true;
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  QWebEngineUrlScheme scheme("res");
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                  QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
}

}  // namespace researchweb

ResearchPage::ResearchPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

// A page without a hook accepts every navigation.
bool ResearchPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  return !m_Hook || m_Hook(url, type, isMainFrame);
}

void ResSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const std::string name = research::ResourcePageName(job->requestUrl().toString().toStdString());
  if (name.empty()) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // Resource names are case-sensitive, so the name is upper-cased to match the stored files.
  QFile file(QStringLiteral(":/research/") + QString::fromStdString(name).toUpper());
  if (!file.open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The job owns the buffer: the engine reads it after this method has returned.
  auto* buffer = new QBuffer(job);
  buffer->setData(file.readAll());
  buffer->open(QIODevice::ReadOnly);
  job->reply("text/html", buffer);
}

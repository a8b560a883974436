#include "ui/map/WebBrowser20.h"

#include <QCoreApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace kv {
namespace {

// One profile for both windows. It keeps nothing on disk: the viewer writes only under its data
// root, and a profile folder there would outlive a data root that tests or users change.
QWebEngineProfile* MapProfile() {
  static QWebEngineProfile* profile = [] {
    auto* p = new QWebEngineProfile(qApp);
    p->setHttpUserAgent(p->httpUserAgent() + QStringLiteral(" Kestrivane/") + QStringLiteral(KV_VERSION));
    return p;
  }();
  return profile;
}

}  // namespace

CWebBrowser20::CWebBrowser20(QWidget* parent) : QWebEngineView(parent) {
  auto* page = new QWebEnginePage(MapProfile(), this);
  // The bundled pages are files that load their tiles from the net.
  page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  setPage(page);
  setContextMenuPolicy(Qt::NoContextMenu);
  connect(this, &QWebEngineView::loadStarted, this, [this] { loaded_ = false; });
  connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
    loaded_ = ok;
    Q_EMIT DocumentComplete(url());
  });
}

void CWebBrowser20::Navigate(const QString& url) {
  loaded_ = false;
  load(QUrl(url));
}

QWebEnginePage* CWebBrowser20::Document() const { return loaded_ ? page() : nullptr; }

void CWebBrowser20::SetPageConfigScript(const QString& source) {
  QWebEngineScriptCollection& scripts = page()->scripts();
  for (const QWebEngineScript& s : scripts.find(QStringLiteral("kvConfig"))) scripts.remove(s);
  QWebEngineScript script;
  script.setName(QStringLiteral("kvConfig"));
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  scripts.insert(script);
}

}  // namespace kv

// The web engine module: a QWebEngineView behind WebViewBackend. Only the map and route windows
// load it, through the browser control, the first time one of them opens.
#include "ui/map/WebViewBackend.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <functional>
#include <map>

namespace kv {
namespace {

constexpr int kCacheBytes = 200 * 1024 * 1024;

// One profile for both windows per storage folder (tests and users may change the data root while
// the engine runs). Tiles once fetched stay in its disk cache, bounded, so a route seen before
// shows without a connection; cookies are never kept.
QWebEngineProfile* MapProfile(const QString& storageFolder) {
  static std::map<QString, QWebEngineProfile*> profiles;
  QWebEngineProfile*& profile = profiles[storageFolder];
  if (profile) return profile;
  if (storageFolder.isEmpty()) {
    profile = new QWebEngineProfile(qApp);  // nowhere to keep anything: memory only
  } else {
    profile = new QWebEngineProfile(
        QStringLiteral("map-%1").arg(qHash(storageFolder), 16, 16, QLatin1Char('0')), qApp);
    profile->setPersistentStoragePath(storageFolder + QStringLiteral("/profile"));
    profile->setCachePath(storageFolder + QStringLiteral("/cache"));
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    profile->setHttpCacheMaximumSize(kCacheBytes);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  }
  profile->setHttpUserAgent(profile->httpUserAgent() + QStringLiteral(" Kestrivane/") +
                            QStringLiteral(KV_VERSION));
  return profile;
}

// The page talks back through its console: lines that start with "kv-event:" are its reports.
class MapPage final : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;
  std::function<void(const QString&)> onEvent;

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override {
    static const QLatin1String kPrefix("kv-event:");
    if (message.startsWith(kPrefix)) {
      if (onEvent) onEvent(message.mid(kPrefix.size()));
      return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
  }
};

class WebEngineView final : public WebViewBackend {
 public:
  WebEngineView(QWidget* parent, const QString& storageFolder) : view_(new QWebEngineView(parent)) {
    auto* page = new MapPage(MapProfile(storageFolder), view_);
    page->onEvent = [this](const QString& event) { onPageEvent(event); };
    // The bundled pages are files that load their tiles from the net.
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    view_->setPage(page);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    QObject::connect(view_, &QWebEngineView::loadStarted, view_, [this] { onLoadStarted(); });
    QObject::connect(view_, &QWebEngineView::loadFinished, view_, [this](bool ok) { onLoadFinished(ok); });
  }

  ~WebEngineView() override { delete view_.data(); }

  QWidget* Widget() override { return view_; }
  void Load(const QUrl& url) override { view_->load(url); }
  QUrl Url() const override { return view_->url(); }

  void SetConfigScript(const QString& source) override {
    QWebEngineScriptCollection& scripts = view_->page()->scripts();
    for (const QWebEngineScript& s : scripts.find(QStringLiteral("kvConfig"))) scripts.remove(s);
    QWebEngineScript script;
    script.setName(QStringLiteral("kvConfig"));
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    scripts.insert(script);
  }

  void RunScript(const QString& source, std::function<void(const QVariant&)> done) override {
    view_->page()->runJavaScript(source, QWebEngineScript::MainWorld, std::move(done));
  }

 private:
  QPointer<QWebEngineView> view_;  // a child of the browser control, deleted with this
};

}  // namespace
}  // namespace kv

extern "C" __attribute__((visibility("default"))) kv::WebViewBackend* kv_create_web_view(
    QWidget* parent, const QString& storageFolder) {
  return new kv::WebEngineView(parent, storageFolder);
}

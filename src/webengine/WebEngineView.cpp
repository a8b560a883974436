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

class WebEngineView final : public WebViewBackend {
 public:
  explicit WebEngineView(QWidget* parent) : view_(new QWebEngineView(parent)) {
    auto* page = new QWebEnginePage(MapProfile(), view_);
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

extern "C" __attribute__((visibility("default"))) kv::WebViewBackend* kv_create_web_view(QWidget* parent) {
  return new kv::WebEngineView(parent);
}

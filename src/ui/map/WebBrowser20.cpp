#include "ui/map/WebBrowser20.h"

#include "platform/DataRoot.h"
#include "ui/map/WebViewBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>

#include <unistd.h>

namespace kv {
namespace {

// The module beside the installed program (lib/kestrivane), else the build folder's.
CreateWebViewFunction LoadModule() {
  static const CreateWebViewFunction create = []() -> CreateWebViewFunction {
    // The web engine ends the whole process when it is started as root with its sandbox on. As
    // root the map stays without pages (its windows still open) unless the user has chosen to run
    // the engine without its sandbox.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
      qWarning(
          "The map's web engine does not run as root with its sandbox: start the viewer as a normal "
          "user, or set QTWEBENGINE_DISABLE_SANDBOX=1 to run it without the sandbox.");
      return nullptr;
    }
    const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                              QStringLiteral("/../lib/kestrivane/kestrivane-webengine.so"));
    for (const QString& path : {installed, QStringLiteral(KV_WEBENGINE_MODULE)}) {
      if (!QFileInfo::exists(path)) continue;
      // Never unloaded: the engine runs until the program ends.
      QLibrary library(path);
      if (auto f = reinterpret_cast<CreateWebViewFunction>(library.resolve(kCreateWebViewSymbol))) return f;
      qWarning("web engine module %s: %s", qPrintable(path), qPrintable(library.errorString()));
    }
    return nullptr;
  }();
  return create;
}

}  // namespace

CWebBrowser20::CWebBrowser20(QWidget* parent) : QWidget(parent) {
  if (const CreateWebViewFunction makeView = LoadModule())
    view_.reset(makeView(this, DataPath(QStringLiteral("WebCache"))));
  if (!view_) return;
  view_->Widget()->setGeometry(rect());
  view_->onLoadStarted = [this] { loaded_ = false; };
  view_->onLoadFinished = [this](bool ok) {
    loaded_ = ok;
    Q_EMIT DocumentComplete(view_->Url());
  };
  view_->onPageEvent = [this](const QString& event) { Q_EMIT PageEvent(event); };
}

CWebBrowser20::~CWebBrowser20() = default;

void CWebBrowser20::Navigate(const QString& url) {
  loaded_ = false;
  if (view_) {
    view_->Load(QUrl(url));
    return;
  }
  // No engine: the navigation ends at once, without a document.
  QTimer::singleShot(0, this, [this, url] { Q_EMIT DocumentComplete(QUrl(url)); });
}

QUrl CWebBrowser20::Url() const {
  return view_ ? view_->Url() : QUrl();
}

CWebBrowser20* CWebBrowser20::Document() {
  return loaded_ && view_ ? this : nullptr;
}

void CWebBrowser20::SetPageConfigScript(const QString& source) {
  if (view_) view_->SetConfigScript(source);
}

void CWebBrowser20::RunScript(const QString& source, std::function<void(const QVariant&)> done) {
  if (view_) view_->RunScript(source, std::move(done));
}

void CWebBrowser20::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (view_) view_->Widget()->setGeometry(rect());
}

}  // namespace kv

#pragma once
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWidget;

namespace kv {

// The web view under the map windows' browser control. It lives in a module of its own that is
// loaded when the first map or route window opens, so the web engine's large libraries are not
// loaded at all when the viewer starts (the engine needs them from its first page only).
class WebViewBackend {
 public:
  virtual ~WebViewBackend() = default;
  virtual QWidget* Widget() = 0;
  virtual void Load(const QUrl& url) = 0;
  virtual QUrl Url() const = 0;
  // A script run in every page before the page's own scripts.
  virtual void SetConfigScript(const QString& source) = 0;
  // Runs a script in the page's own world; `done` gets its value.
  virtual void RunScript(const QString& source, std::function<void(const QVariant&)> done) = 0;

  std::function<void()> onLoadStarted = [] {};
  // What the page itself reports to the viewer ("tiles-failed", "tiles-loaded").
  std::function<void(const QString& event)> onPageEvent = [](const QString&) {};
  std::function<void(bool ok)> onLoadFinished = [](bool) {};
};

// The module's one entry point. `storageFolder` keeps the pages' disk cache (map pictures already
// fetched show without a connection).
using CreateWebViewFunction = WebViewBackend* (*)(QWidget* parent, const QString& storageFolder);
inline constexpr const char* kCreateWebViewSymbol = "kv_create_web_view";

}  // namespace kv

#pragma once
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

namespace kv {

class WebViewBackend;

// The browser control of the map and route windows. Making the first one loads the web engine
// module and starts the engine, which is why only those windows make one, and only when they
// open. Without the module the control stays empty and every navigation ends without a document.
class CWebBrowser20 : public QWidget {
  Q_OBJECT
 public:
  explicit CWebBrowser20(QWidget* parent = nullptr);
  ~CWebBrowser20() override;

  void Navigate(const QString& url);
  QUrl Url() const;
  // The loaded document (reached through this control), or null while none has finished
  // loading or the last load failed.
  CWebBrowser20* Document();
  // Hands the pages their settings (a script run before each page's own).
  void SetPageConfigScript(const QString& script);
  // Runs a script in the page as it is now (the bridge builds its calls over this).
  void RunScript(const QString& source, std::function<void(const QVariant&)> done);

 Q_SIGNALS:
  // A navigation ended, with or without a document.
  void DocumentComplete(const QUrl& url);
  // The page's own report about itself ("tiles-failed" while no map picture loads, then
  // "tiles-loaded").
  void PageEvent(const QString& event);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<WebViewBackend> view_;
  bool loaded_ = false;
};

}  // namespace kv

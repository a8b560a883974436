#pragma once
#include <QString>
#include <QUrl>
#include <QWebEngineView>

class QWebEnginePage;

namespace kv {

// The browser control of the map and route windows. Making the first one starts the web engine,
// which is why only those windows make one, and only when they open.
class CWebBrowser20 : public QWebEngineView {
  Q_OBJECT
 public:
  explicit CWebBrowser20(QWidget* parent = nullptr);

  void Navigate(const QString& url);
  // The loaded document, or null while none has finished loading (or the last load failed).
  QWebEnginePage* Document() const;
  // Hands the pages their settings (a script run before each page's own).
  void SetPageConfigScript(const QString& script);

 Q_SIGNALS:
  // A navigation ended, with or without a document.
  void DocumentComplete(const QUrl& url);

 private:
  bool loaded_ = false;
};

}  // namespace kv

#pragma once
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace kv {

class CWebBrowser20;

// Calls functions of the map page a window shows. A call's success is known only when the page
// has run it, so every call takes a callback that gets whether the function ran and what it
// returned; when the call cannot be sent at all it is called at once. A window that may close
// before the page answers guards itself in its callback.
class CWebPage {
 public:
  using Done = std::function<void(bool ok, const QVariant& result)>;

  CWebPage() = default;
  virtual ~CWebPage() = default;

  // The document of a page that finished loading; null records "NULL pointer".
  bool AttachDocument(CWebBrowser20* document);
  void DetachDocument();
  // The attached document, through which scripts run; false (nothing recorded) without one.
  bool GetScript(CWebBrowser20*& script) const;

  void CallScript(const QString& function, Done done = {});
  void CallScript(const QString& function, const QString& arg, Done done = {});
  void CallScript(const QString& function, const QString& arg1, const QString& arg2, const QString& arg3,
                  Done done = {});
  void CallScript(const QString& function, const QStringList& args, Done done = {});

  QString GetLastError() const { return lastError_; }

 private:
  void SetError(const QString& text);

  QPointer<CWebBrowser20> m_spDoc;
  QString lastError_;
};

}  // namespace kv

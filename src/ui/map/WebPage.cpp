/*
 * Keeps a guarded pointer to the browser control whose page finished loading and sends page
 * function calls through it. Every CallScript overload packs its arguments into a list and ends in
 * the list form, which builds the call text, runs it in the page and turns the page's answer into
 * an ok flag and a result. An error is recorded only when a call finds no attached document.
 */
#include "ui/map/WebPage.h"

#include "map/ScriptCall.h"

#include "ui/map/WebBrowser20.h"

namespace kv {

bool CWebPage::AttachDocument(CWebBrowser20* document) {
  if (!document) {
    SetError(QStringLiteral("NULL pointer"));
    return false;
  }
  // The pointer is a QPointer, so once the control is destroyed it reads as null and later calls
  // fail in GetScript.
  m_spDoc = document;
  return true;
}

void CWebPage::DetachDocument() {
  m_spDoc = nullptr;
}

bool CWebPage::GetScript(CWebBrowser20*& script) const {
  script = m_spDoc.data();
  return script != nullptr;
}

void CWebPage::CallScript(const QString& function, Done done) {
  CallScript(function, QStringList{}, std::move(done));
}

void CWebPage::CallScript(const QString& function, const QString& arg, Done done) {
  CallScript(function, QStringList{arg}, std::move(done));
}

void CWebPage::CallScript(const QString& function, const QString& arg1, const QString& arg2,
                          const QString& arg3, Done done) {
  CallScript(function, QStringList{arg1, arg2, arg3}, std::move(done));
}

void CWebPage::CallScript(const QString& function, const QStringList& args, Done done) {
  // An empty callback is swapped for one that does nothing, so every path below can call it.
  if (!done) done = [](bool, const QVariant&) {};
  CWebBrowser20* script = nullptr;
  if (!GetScript(script)) {
    SetError(QStringLiteral("Cannot GetScript"));
    done(false, {});
    return;
  }
  // A name that is no plain identifier cannot name a page function: nothing is sent.
  const std::optional<QString> source = BuildScriptCall(function, args);
  if (!source) {
    done(false, {});
    return;
  }
  // The callback moves into the page's answer handler and runs later, when the page has run the
  // call; ok is true only for a Done outcome.
  script->RunScript(*source, [done = std::move(done)](const QVariant& value) {
    const ScriptCallResult r = ParseScriptCallResult(value);
    done(r.outcome == ScriptOutcome::Done, r.result);
  });
}

void CWebPage::SetError(const QString& text) {
  lastError_ = JsCallErrorText(text);
}

}  // namespace kv

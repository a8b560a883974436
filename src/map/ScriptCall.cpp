/*
 * Builds a script that calls a page function by name and reads back the object that script
 * returns. BuildScriptCall refuses any name that IsScriptFunctionName rejects, and
 * ParseScriptCallResult reads only the ok, missing and result keys that the built script returns.
 */
#include "map/ScriptCall.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QVariantMap>

namespace kv {

bool IsScriptFunctionName(const QString& name) {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
  return identifier.match(name).hasMatch();
}

std::optional<QString> BuildScriptCall(const QString& name, const QStringList& args) {
  if (!IsScriptFunctionName(name)) return std::nullopt;
  QJsonArray list;
  for (const QString& a : args) list.append(QJsonValue(a));
  // Each argument becomes a JSON string literal, so args {a"b} give ["a\"b"] and a quote stays
  // inside its literal.
  const QString argsJson = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
  const QString nameJson =
      QString::fromUtf8(QJsonDocument(QJsonArray{QJsonValue(name)}).toJson(QJsonDocument::Compact));
  // nameJson is ["name"]; [0] takes the string back out.
  return QStringLiteral(
             "(function(){var f=window[%1[0]];"
             "if(typeof f!=='function')return {ok:false,missing:true};"
             "try{var r=f.apply(window,%2);"
             "return {ok:true,result:(r===undefined?null:r)};}"
             "catch(e){return {ok:false};}})()")
      .arg(nameJson, argsJson);
}

ScriptCallResult ParseScriptCallResult(const QVariant& value) {
  ScriptCallResult r;
  // Any value that is not a map keeps the default outcome Threw with an empty result.
  if (value.typeId() != QMetaType::QVariantMap) return r;
  const QVariantMap map = value.toMap();
  if (map.value(QStringLiteral("ok")).toBool()) {
    r.outcome = ScriptOutcome::Done;
    r.result = map.value(QStringLiteral("result"));
  } else if (map.value(QStringLiteral("missing")).toBool()) {
    r.outcome = ScriptOutcome::Missing;
  }
  return r;
}

QString JsCallErrorText(const QString& text) {
  return QStringLiteral("JSCall Error:\n") + text;
}

}  // namespace kv

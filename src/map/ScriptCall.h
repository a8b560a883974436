#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace kv {

// Calls of map-page functions. A call is sent as a script that looks the function up by name and
// applies it to arguments written as JSON string literals, so no text from a recording, a log or
// an address can change the script around it.

// A plain script identifier: a letter, '_' or '$' first, then also digits.
bool IsScriptFunctionName(const QString& name);

// The script for calling `name` with `args`; nothing for a name that is not a plain identifier.
// The script's value is an object: {"ok": true, "result": …} when the function ran,
// {"ok": false, "missing": true} when the page has no such function, {"ok": false} when it threw.
std::optional<QString> BuildScriptCall(const QString& name, const QStringList& args);

enum class ScriptOutcome { Done, Missing, Threw };
struct ScriptCallResult {
  ScriptOutcome outcome = ScriptOutcome::Threw;
  QVariant result;  // the function's return value when it ran
};
// Reads what the script of BuildScriptCall gave back (through the browser's result callback).
// Anything else (no value, another shape) counts as a failed call.
ScriptCallResult ParseScriptCallResult(const QVariant& value);

// The recorded form of a bridge error: "JSCall Error:\n" and the text.
QString JsCallErrorText(const QString& text);

}  // namespace kv

#pragma once
#include "platform/Prompts.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace kv::cli {

QTextStream& Out();
QTextStream& Err();

// Messages the program would show in a box are collected here and printed by the command.
class CollectingPrompts : public ScriptedPrompts {
 public:
  // The last message shown, without the detail line it was shown with and without its leading
  // and trailing line breaks.
  QString LastMessage(const QString& detail) const;
};
CollectingPrompts& Messages();

// "--name value" options after the positional arguments.
struct Arguments {
  QStringList positional;
  std::optional<QString> Option(const QString& name) const;
  QStringList unknown;
  QList<QPair<QString, QString>> options;
};
Arguments Parse(const QStringList& args, const QStringList& knownOptions);

// The options that give a recording's password: "--password P" (seen by every user of this
// computer in the process list), "--password -" (a line read from standard input) and
// "--password-file FILE" (its first line).
inline const QStringList kPasswordOptions = {QStringLiteral("password"), QStringLiteral("password-file")};
// The password the options give: nothing when none was given. False (after saying why) when
// both were given or the password could not be read.
bool ReadPassword(const Arguments& parsed, std::optional<QString>& password);

void PrintJson(const QJsonObject& object);
// Prints {"file", "result", "message"} and gives the exit code 1.
int Fail(const QString& file, int result, const QString& message);
int Usage();

int Settings(const QStringList& args);
int Drives(const QStringList& args);
int Info(const QStringList& args);
int Csv(const QStringList& args);
int Gpx(const QStringList& args);
int Kml(const QStringList& args);
int Export(const QStringList& args);
int Decrypt(const QStringList& args);
int Trips(const QStringList& args);
int Report(const QStringList& args);
int Passwd(const QStringList& args);
int SignReleaseCommand(const QStringList& args);

}  // namespace kv::cli

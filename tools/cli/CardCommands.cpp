// trips, report and passwd: driving logs, event reports and the card's password file.
#include "Cli.h"

#include "common/Messages.h"
#include "crypto/EncryptedRecording.h"
#include "map/DrivingLog.h"
#include "platform/DataRoot.h"
#include "recording/EventFiles.h"
#include "settings/BIniFile.h"
#include "common/TextTable.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace kv::cli {
namespace {

// Comments here and below show the message without the line breaks it starts with; line breaks at
// its end are left in place.
QString MessageOnly(int index) {
  QString t = GetText(kTextMessages, index);
  while (t.startsWith(u'\n')) t.remove(0, 1);
  return t;
}

}  // namespace

int Trips(const QStringList& args) {
  // Takes exactly one argument, the log path; any other count prints the usage text and exits with
  // code 2.
  if (args.size() != 1) return Usage();
  const QString& path = args[0];
  // A log that cannot be opened leaves the viewer's route as it was; here it is an error.
  if (!QFileInfo(path).isFile()) return Fail(path, 0, MessageOnly(kMsgCantOpenFile));
  DrivingLog log;
  // A file that exists but that ReadDrivingLog refuses gets its own message, so the two causes
  // stay apart.
  if (!ReadDrivingLog(path, log)) return Fail(path, 0, MessageOnly(kMsgNotDrivingLog));
  QJsonArray trips;
  // Trips are numbered from 1 in the order the log holds them: the third trip, at k = 2, is
  // printed as "number": 3.
  for (size_t k = 0; k < log.trips.size(); ++k) {
    const TripSummary& t = log.trips[k];
    // When a trip has no average speed, "averageKmh" is JSON null rather than 0, so a script can
    // tell it apart from a standing trip.
    trips.append(QJsonObject{
        {QStringLiteral("number"), static_cast<int>(k) + 1},
        {QStringLiteral("date"), t.date},
        {QStringLiteral("range"), t.range},
        {QStringLiteral("first"), t.first},
        {QStringLiteral("last"), t.last},
        {QStringLiteral("distanceKm"), t.distanceKm},
        {QStringLiteral("drivingSeconds"), t.drivingSeconds},
        {QStringLiteral("stoppedSeconds"), t.stoppedSeconds},
        {QStringLiteral("averageKmh"),
         t.averageKmh ? QJsonValue(*t.averageKmh) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("maximumKmh"), t.maximumKmh},
    });
  }
  // recordCount counts every record in the log, not only those that fall in the listed trips.
  PrintJson(QJsonObject{{QStringLiteral("file"), path},
                        {QStringLiteral("recordCount"), static_cast<int>(log.records.size())},
                        {QStringLiteral("trips"), trips}});
  return 0;
}

int Report(const QStringList& args) {
  const Arguments parsed = Parse(args, {QStringLiteral("lang"), QStringLiteral("out")});
  if (parsed.positional.size() != 1 || !parsed.unknown.isEmpty()) return Usage();
  const QString folder = parsed.positional[0];
  bool ok = true;
  // When --lang is not given, the language is 1; text that is not a number fails toInt, so "--lang
  // x" is refused like "--lang 9".
  const int language = parsed.Option(QStringLiteral("lang")).value_or(QStringLiteral("1")).toInt(&ok);
  if (!ok || language < 0 || language > 6) {
    Err() << "--lang takes a language number from 0 to 6\n";
    return 2;
  }
  if (!QFileInfo(folder).isDir()) return Fail(folder, 0, MessageOnly(kMsgSelectEventFolder));
  EventReport report;
  // The folder's load is not checked on its own: an empty or unreadable folder shows up as a
  // report without rows.
  LoadEventFolder(folder, report);
  if (report.rows.empty()) return Fail(folder, 0, MessageOnly(kMsgNoSearchedFile));
  QString out = parsed.Option(QStringLiteral("out")).value_or(QString());
  if (out.isEmpty()) {
    // The data folders are created first, so the default report folder exists before the file is
    // written into it.
    EnsureDataFolders();
    // Without --out, the name comes from the current local time, so each run writes a new report
    // file.
    out = EventReportFolder() + u'/' + EventReportFileName(QDateTime::currentDateTime());
  }
  // The number from --lang only reaches SaveReport; messages stay in the language that main sets.
  if (!SaveReport(report, out, language)) return Fail(out, 0, MessageOnly(kMsgCantOpenFile));
  // On success the program prints the path that was written, either the one given with --out or
  // the generated one.
  Out() << out << "\n";
  return 0;
}

int Passwd(const QStringList& args) {
  if (args.size() != 2) return Usage();
  // The card argument is the card's root folder; WritePasswordFile places the password file under
  // it.
  const QString& card = args[0];
  // "-": the new password from standard input, kept out of the process list.
  QString password = args[1];
  if (password == QStringLiteral("-")) {
    Arguments fromInput;
    fromInput.options.append({QStringLiteral("password"), QStringLiteral("-")});
    std::optional<QString> typed;
    // The command stops with code 2 when no line could be read, for example on empty input.
    if (!ReadPassword(fromInput, typed) || !typed) return 2;
    password = *typed;
  }
  // The password is passed as both the new value and its confirmation, so only the checks on its
  // content can fail here.
  const PasswordCheck check = CheckNewPassword(password, password);
  if (check != PasswordCheck::Ok) return Fail(card, 0, MessageOnly(PasswordCheckMessage(check)));
  // A negative return means the file was written; zero or more is the index of the message that
  // says why it was not.
  const int message = WritePasswordFile(card, password);
  if (message >= 0) return Fail(card, 0, MessageOnly(message));
  Out() << MessageOnly(kMsgPasswordSavedOnSd) << "\n";
  return 0;
}

}  // namespace kv::cli

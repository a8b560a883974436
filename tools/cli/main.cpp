// kestrivane-cli: the viewer's data work without windows, for batches and scripts.
#include "Cli.h"

#include "platform/DataRoot.h"
#include "platform/DriveTable.h"
#include "common/TextTable.h"
#include "settings/ViewerSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>

#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace kv::cli {

QTextStream& Out() {
  // Built on first use and kept for the life of the program. main flushes it at the end, because
  // QTextStream buffers its output.
  static QTextStream out(stdout);
  return out;
}

QTextStream& Err() {
  static QTextStream err(stderr);
  return err;
}

QString CollectingPrompts::LastMessage(const QString& detail) const {
  const QStringList texts = MessageTexts();
  if (texts.isEmpty()) return QString();
  QString text = texts.back();
  // Cuts off a detail line only when it ends the text after a blank line: with "Cannot
  // read\n\n/a.mp4" and detail "/a.mp4", 6 + 2 characters are cut, leaving "Cannot read".
  if (text.endsWith(QStringLiteral("\n\n") + detail)) text.chop(detail.size() + 2);
  while (text.startsWith(u'\n')) text.remove(0, 1);
  while (text.endsWith(u'\n')) text.chop(1);
  return text;
}

CollectingPrompts& Messages() {
  // One collector for the whole process; main installs it, so every message raised while reading
  // ends up here.
  static CollectingPrompts prompts;
  return prompts;
}

std::optional<QString> Arguments::Option(const QString& name) const {
  // With repeated options, the first one wins: "--from 1 --from 2" gives "1".
  for (const auto& [key, value] : options)
    if (key == name) return value;
  return std::nullopt;
}

Arguments Parse(const QStringList& args, const QStringList& knownOptions) {
  Arguments parsed;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // A lone "--" is two characters long, so it is kept as a positional argument.
    if (a.startsWith(QStringLiteral("--")) && a.size() > 2) {
      const QString name = a.mid(2);
      // An unknown name, or a known one with no value after it, goes to the unknown list; each
      // command checks that list and prints the usage text when it is not empty.
      if (!knownOptions.contains(name) || i + 1 >= args.size()) {
        parsed.unknown << a;
        continue;
      }
      // The next word is taken as the value even when it starts with "--", so "--password --x"
      // sets the password "--x".
      parsed.options.append({name, args[++i]});
    } else {
      parsed.positional << a;
    }
  }
  return parsed;
}

namespace {
// One line without its line end; nothing at the end of the input.
std::optional<QString> FirstLine(QIODevice& in) {
  // The line read is capped, so a file with no line breaks cannot be read into memory whole.
  QByteArray line = in.readLine(4096);
  // Only the end of the input gives nothing; a blank line gives an empty password.
  if (line.isEmpty()) return std::nullopt;
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  // Bytes are read in the local 8-bit encoding, the one ToAnsi turns them back into.
  return QString::fromLocal8Bit(line);
}
}  // namespace

bool ReadPassword(const Arguments& parsed, std::optional<QString>& password) {
  const std::optional<QString> given = parsed.Option(QStringLiteral("password"));
  const std::optional<QString> file = parsed.Option(QStringLiteral("password-file"));
  if (given && file) {
    Err() << "give --password or --password-file, not both\n";
    return false;
  }
  if (file) {
    QFile f(*file);
    if (!f.open(QIODevice::ReadOnly)) {
      Err() << "cannot read the password file " << *file << "\n";
      return false;
    }
    password = FirstLine(f);
  } else if (given && *given == QStringLiteral("-")) {
    QFile in;
    // Standard input is wrapped without being owned, so the QFile leaving scope does not close
    // stdin.
    if (!in.open(stdin, QIODevice::ReadOnly)) return false;
    password = FirstLine(in);
  } else {
    // With a literal password or none at all, this returns true; nothing means no password option
    // was given.
    password = given;
    return true;
  }
  // Reached only from the file and stdin paths, where an empty input gives nothing.
  if (!password) {
    Err() << "no password was read\n";
    return false;
  }
  return true;
}

void PrintJson(const QJsonObject& object) {
  // Each call prints a whole indented document, so one command prints exactly one JSON object.
  Out() << QJsonDocument(object).toJson(QJsonDocument::Indented);
}

int Fail(const QString& file, int result, const QString& message) {
  // Failures go to stdout as JSON like results do, so a script reads a single stream and tells the
  // two apart by the exit code.
  PrintJson(QJsonObject{{QStringLiteral("file"), file},
                        {QStringLiteral("result"), result},
                        {QStringLiteral("message"), message}});
  return 1;
}

int Usage() {
  Err() << "usage: kestrivane-cli COMMAND [ARGS]\n"
           "  info FILE [PASSWORD]              drive data of a recording as JSON\n"
           "  csv FILE [PASSWORD]               the same samples as CSV\n"
           "  gpx FILE... [PASSWORD]            the recordings' tracks as one GPX document\n"
           "  kml FILE... [PASSWORD]            the same tracks as one KML document\n"
           "  export FRONT.mp4 OUT.mp4 [--from S] [--to S] [--layout side|inset|front|rear]\n"
           "         [--no-overlay] [--size WxH] [PASSWORD]\n"
           "                                    a range of the pair (seconds) as one H.264 video\n"
           "                                    with both cameras and the drive data burned in;\n"
           "                                    --size is each camera's picture\n"
           "  decrypt FILE OUT PASSWORD         write the plain recording of an encrypted one\n"
           "  trips LOG.dat                     trips of a driving log as JSON\n"
           "  report FOLDER [--lang N] [--out FILE]\n"
           "                                    event report of a folder of event files\n"
           "  passwd CARD_ROOT PASSWORD|-       write Setup/passwd.bin on a card (-: read it\n"
           "                                    from standard input)\n"
           "  settings get KEY | set KEY VALUE | list\n"
           "                                    the viewer's settings (section VIEWER_SETUP)\n"
           "  drives                            the drive table: letter, root, type, label\n"
           "  sign-release firmware|viewer VERSION FILE... --key KEY.pem\n"
           "                                    sign a release for the update server: writes\n"
           "                                    release.txt, release.txt.sig and FILE.sig beside\n"
           "                                    the files, prints the UPDATE_PUBLIC_KEY to set\n"
           "PASSWORD of an encrypted recording:\n"
           "  --password-file FILE              the first line of FILE\n"
           "  --password -                      a line read from standard input\n"
           "  --password P                      P itself; every user of this computer can read it\n"
           "                                    in the process list, so keep it for scripts\n";
  Err().flush();
  // Code 2 marks a wrong command line, apart from code 1 for a command that failed.
  return 2;
}

namespace {

bool KnownKey(const QString& key) {
  // A key is known only when it has a default value; the same check guards both get and set.
  return !ViewerSettingDefault(key).isNull();
}

}  // namespace

int Settings(const QStringList& args) {
  if (args.size() == 2 && args[0] == QStringLiteral("get")) {
    if (!KnownKey(args[1])) {
      Err() << "unknown setting: " << args[1] << "\n";
      return 1;
    }
    Out() << ReadViewerSetting(args[1]) << "\n";
    return 0;
  }
  if (args.size() == 3 && args[0] == QStringLiteral("set")) {
    if (!KnownKey(args[1])) {
      Err() << "unknown setting: " << args[1] << "\n";
      return 1;
    }
    // The printed reason assumes the only refusal is a folder setting that is not absolute.
    if (!ViewerSettingAcceptable(args[1], args[2])) {
      Err() << args[1].toUpper() << " must be an absolute folder (starting with /)\n";
      return 1;
    }
    // The data folders are created before the write, so the settings file has somewhere to go on a
    // first run.
    EnsureDataFolders();
    // The key is stored in upper case, whatever case was typed.
    if (!WriteViewerSetting(args[1].toUpper(), args[2])) {
      Err() << "cannot write " << SettingsFilePath() << "\n";
      return 1;
    }
    return 0;
  }
  if (args.size() == 1 && args[0] == QStringLiteral("list")) {
    for (const QString& key : ViewerSettingKeys()) Out() << key << "=" << ReadViewerSetting(key) << "\n";
    return 0;
  }
  return Usage();
}

int Drives(const QStringList& args) {
  if (!args.isEmpty()) return Usage();
  const auto typeName = [](DriveType type) {
    switch (type) {
      case DriveType::Removable:
        return QStringLiteral("removable");
      case DriveType::Fixed:
        return QStringLiteral("fixed");
      case DriveType::NoRootDir:
        // A drive with no root folder is listed as "none".
        return QStringLiteral("none");
      default:
        return QStringLiteral("unknown");
    }
  };
  const DriveTable table = DriveTable::Current();
  // Each line holds the letter with a colon, then the root, type and label, separated by tabs, for
  // parsing with cut or awk.
  for (const DriveEntry& e : table.Entries())
    Out() << QChar::fromLatin1(e.letter) << ":\t" << e.root << "\t" << typeName(e.type) << "\t" << e.label
          << "\n";
  return 0;
}

}  // namespace kv::cli

int main(int argc, char* argv[]) {
  // Export paints the dashboard into the pictures: that needs fonts, so a GUI application (on the
  // offscreen platform, as no window is ever shown).
  const bool painting = argc > 1 && std::strcmp(argv[1], "export") == 0;
  // A platform already set in the environment is kept; only a missing one is set to offscreen.
  if (painting && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Every other command runs under a plain QCoreApplication, which needs no display.
  std::unique_ptr<QCoreApplication> app = painting ? std::make_unique<QGuiApplication>(argc, argv)
                                                   : std::make_unique<QCoreApplication>(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("kestrivane-cli"));
  // The code page setting is applied before any file is read, so ToAnsi and the local 8-bit text
  // match the viewer's.
  kv::ApplyCodePageSetting();
  // Messages are printed in English, whatever language the viewer is set to.
  kv::SetLanguage(1);
  // Installing the collector means a message the viewer would show in a box is kept and printed by
  // the command, not shown.
  kv::InstallPrompts(&kv::cli::Messages());

  // A data root that cannot be used stops every command before it runs, with code 2.
  if (const QString error = kv::DataRootError(); !error.isEmpty()) {
    kv::cli::Err() << "kestrivane-cli: " << error << Qt::endl;
    return 2;
  }
  QStringList args = QCoreApplication::arguments().mid(1);
  if (args.isEmpty()) return kv::cli::Usage();
  using Command = std::function<int(const QStringList&)>;
  const std::map<QString, Command> commands = {
      {QStringLiteral("info"), kv::cli::Info},
      {QStringLiteral("csv"), kv::cli::Csv},
      {QStringLiteral("gpx"), kv::cli::Gpx},
      {QStringLiteral("decrypt"), kv::cli::Decrypt},
      {QStringLiteral("trips"), kv::cli::Trips},
      {QStringLiteral("report"), kv::cli::Report},
      {QStringLiteral("passwd"), kv::cli::Passwd},
      {QStringLiteral("settings"), kv::cli::Settings},
      {QStringLiteral("drives"), kv::cli::Drives},
      {QStringLiteral("sign-release"), kv::cli::SignReleaseCommand},
      {QStringLiteral("kml"), kv::cli::Kml},
      {QStringLiteral("export"), kv::cli::Export},
  };
  // The command name is taken off the list, so each command sees only its own arguments.
  const auto command = commands.find(args.takeFirst());
  // An unknown command name prints the usage text and exits with code 2.
  const int rc = command == commands.end() ? kv::cli::Usage() : command->second(args);
  // Both streams are flushed before returning, so buffered output is written out before the
  // program exits.
  kv::cli::Out().flush();
  kv::cli::Err().flush();
  return rc;
}

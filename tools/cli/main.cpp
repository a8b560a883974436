// kestrivane-cli: the viewer's data work without windows, for batches and scripts.
#include "platform/DriveTable.h"
#include "platform/DataRoot.h"
#include "settings/ViewerSettings.h"

#include <QCoreApplication>
#include <QTextStream>

#include <functional>
#include <map>

namespace {

QTextStream& Out() {
  static QTextStream out(stdout);
  return out;
}
QTextStream& Err() {
  static QTextStream err(stderr);
  return err;
}

int Usage() {
  Err() << "usage: kestrivane-cli COMMAND [ARGS]\n"
           "  settings get KEY          print a VIEWER_SETUP value (the default when unset)\n"
           "  settings set KEY VALUE    store a VIEWER_SETUP value\n"
           "  settings list             print every VIEWER_SETUP key with its value\n"
           "  drives                    print the drive table: letter, root, type, label\n";
  Err().flush();
  return 2;
}

bool KnownKey(const QString& key) {
  return !kv::ViewerSettingDefault(key).isNull();
}

int Settings(const QStringList& args) {
  if (args.size() == 2 && args[0] == QStringLiteral("get")) {
    if (!KnownKey(args[1])) {
      Err() << "unknown setting: " << args[1] << "\n";
      return 1;
    }
    Out() << kv::ReadViewerSetting(args[1]) << "\n";
    return 0;
  }
  if (args.size() == 3 && args[0] == QStringLiteral("set")) {
    if (!KnownKey(args[1])) {
      Err() << "unknown setting: " << args[1] << "\n";
      return 1;
    }
    kv::EnsureDataFolders();
    if (!kv::WriteViewerSetting(args[1].toUpper(), args[2])) {
      Err() << "cannot write " << kv::SettingsFilePath() << "\n";
      return 1;
    }
    return 0;
  }
  if (args.size() == 1 && args[0] == QStringLiteral("list")) {
    for (const QString& key : kv::ViewerSettingKeys()) Out() << key << "=" << kv::ReadViewerSetting(key) << "\n";
    return 0;
  }
  return Usage();
}

QString TypeName(kv::DriveType type) {
  switch (type) {
    case kv::DriveType::Removable: return QStringLiteral("removable");
    case kv::DriveType::Fixed: return QStringLiteral("fixed");
    case kv::DriveType::NoRootDir: return QStringLiteral("none");
    default: return QStringLiteral("unknown");
  }
}

int Drives(const QStringList& args) {
  if (!args.isEmpty()) return Usage();
  const kv::DriveTable table = kv::DriveTable::Current();
  for (const kv::DriveEntry& e : table.Entries())
    Out() << QChar::fromLatin1(e.letter) << ":\t" << e.root << "\t" << TypeName(e.type) << "\t" << e.label << "\n";
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("kestrivane-cli"));
  kv::ApplyCodePageSetting();
  QStringList args = QCoreApplication::arguments().mid(1);
  if (args.isEmpty()) return Usage();
  const std::map<QString, std::function<int(const QStringList&)>> commands = {
      {QStringLiteral("settings"), Settings},
      {QStringLiteral("drives"), Drives},
  };
  const auto command = commands.find(args.takeFirst());
  const int rc = command == commands.end() ? Usage() : command->second(args);
  Out().flush();
  Err().flush();
  return rc;
}

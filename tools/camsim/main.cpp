// camsim: writes files exactly as the dash camera does, for tests, benchmarks and demos.
#include "camsim/CameraFile.h"
#include "camsim/CardFiles.h"
#include "camsim/DriveData.h"
#include "platform/TextCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace kv {
namespace {

// Usage text. `main` prints it to stdout with exit status 0 for --help, -h or help, and to stderr
// with exit status 1 when no command is given.
const char kUsage[] =
    "Usage: camsim COMMAND ...\n"
    "Writes files exactly as the dash camera does. Times are the camera's clock, taken as UTC.\n"
    "\n"
    "  camsim pair DIR --start YYYYMMDD_HHMMSS [--seconds N] [--csv FILE | --no-drive-data]\n"
    "                  [--password P] [--front WxH] [--rear WxH] [--no-rear]\n"
    "                  [--fps N] [--seed N] [--parking] [--time-only] [--frame-code]\n"
    "      drf0_<start>.mp4 and drf1_<start>.mp4 in DIR: test video (front 640x360, rear 480x270,\n"
    "      30 s, 30 fps by default) with drive data: a synthetic drive (--seed picks one,\n"
    "      --parking a parked car), the samples of a CSV file (header\n"
    "      stamp,x,y,z,latitude,longitude,speed_kmh; stamp as \"YYYY-MM-DD HH:MM:SS\" or seconds;\n"
    "      positions as ddmm.mmmm texts), or none (--no-drive-data: no container at all;\n"
    "      --time-only: a container with time stamps only). --password encrypts both files.\n"
    "      --frame-code draws each frame's index as a block code along the bottom.\n"
    "  camsim log FILE --start YYYYMMDD_HHMMSS [--days N]\n"
    "      A driving log of N days (default 2), one 12-minute drive a day at the start's time.\n"
    "  camsim event DIR RECORDING_NAME [--threshold G]\n"
    "      The event file of the plain recording DIR/RECORDING_NAME (drf0_...mp4): one event per\n"
    "      burst of its samples above G (default 0.7), at most 5.\n"
    "  camsim setup DIR [--password P]\n"
    "      DIR/Setup/setup.ini, ver.txt and passwd.bin (password 1234 by default).\n"
    "  camsim demo-card DIR [--clip-seconds N]\n"
    "      A whole card: Verizivi, Event, Parking, ParkingEvent (each with a sub-folder),\n"
    "      Setup with settings and two driving logs. Encrypted recordings and passwd.bin use\n"
    "      the password 1234.\n"
    "  camsim --help\n"
    "\n"
    "Needs ffmpeg for video. Exit status 0 on success, 1 on failure.\n";

// Prints "camsim: <why>" to stderr and returns 1, so each command handler can end with `return
// Failed(...)` and hand that value straight back as the exit status.
int Failed(const QString& why) {
  std::fprintf(stderr, "camsim: %s\n", qPrintable(why));
  return 1;
}

// The command's words after its positional arguments, as option -> value ("" for flags).
class Options {
 public:
  // Scans the words once, left to right. A word in `flags` is recorded with an empty value. A word
  // in `valued` takes the next word as its value, even if that word begins with '-', so
  // "--password --seed" makes the password "--seed". Any other word beginning with '-' is an
  // error. Everything else is positional, so positional arguments may come before, between or
  // after options. Parsing stops at the first error, and the words after it are left unread.
  Options(const QStringList& words, const QStringList& flags, const QStringList& valued) {
    for (qsizetype i = 0; i < words.size(); ++i) {
      const QString& w = words[i];
      if (flags.contains(w)) {
        values_.append({w, QString()});
      } else if (valued.contains(w)) {
        if (i + 1 >= words.size()) {
          error_ = QStringLiteral("%1 needs a value").arg(w);
          return;
        }
        values_.append({w, words[++i]});
      } else if (w.startsWith(u'-')) {
        error_ = QStringLiteral("unknown option %1 (see camsim --help)").arg(w);
        return;
      } else {
        positional_ << w;
      }
    }
  }
  const QString& Error() const { return error_; }
  const QStringList& Positional() const { return positional_; }
  // Only tells whether the option appeared; for flags this is their whole meaning, because their
  // stored value is always empty.
  bool Has(const QString& name) const {
    return std::any_of(values_.begin(), values_.end(), [&](const auto& v) { return v.first == name; });
  }
  // When an option is given twice, the first value wins. An absent option gives an empty string,
  // which the callers below only reach after checking `Has` or through a parser that rejects it
  // (ParseStart).
  QString Value(const QString& name) const {
    for (const auto& v : values_)
      if (v.first == name) return v.second;
    return {};
  }

 private:
  // Kept as a list in command-line order rather than a map, so repeats are kept and `Value`
  // returns the earliest one.
  QList<std::pair<QString, QString>> values_;
  QStringList positional_;
  QString error_;
};

// The text is read as a wall-clock time, and setTimeZone then relabels that same date and time as
// UTC without shifting it. For example, "20240102_030405" becomes 03:04:05 UTC. An empty or
// malformed text, or a year outside 1970–2100, gives nothing. This keeps start times within the
// unsigned 32-bit seconds-since-1970 stamps of DriveSample.
std::optional<QDateTime> ParseStart(const QString& text) {
  QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyyMMdd_HHmmss"));
  if (!t.isValid() || t.date().year() < 1970 || t.date().year() > 2100) return std::nullopt;
  t.setTimeZone(QTimeZone::utc());
  return t;
}

// Splits on a lowercase 'x' only. "640x360" gives 640×360, while "640X360", "640" and "1x2x3" give
// nothing. Only the parsing of both numbers is checked here; their sign and size are not.
std::optional<QSize> ParseSize(const QString& text) {
  const QStringList parts = text.split(u'x');
  bool okW = false, okH = false;
  if (parts.size() != 2) return std::nullopt;
  const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
  if (!okW || !okH) return std::nullopt;
  return QSize(w, h);
}

// Both bounds are inclusive. Text that is not an integer fails the same way as an out-of-range
// value.
std::optional<int> ParseInt(const QString& text, int low, int high) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok || v < low || v > high) return std::nullopt;
  return v;
}

// Validates everything before writing anything, and each failure returns at once. Options not
// given keep PairOptions' own defaults. --no-drive-data overrides the default source, and
// --time-only sets the layout independently of it.
int Pair(const QStringList& words) {
  const Options o(words, {QStringLiteral("--no-drive-data"), QStringLiteral("--no-rear"), QStringLiteral("--parking"), QStringLiteral("--time-only"),
                   QStringLiteral("--frame-code")},
                  {QStringLiteral("--start"), QStringLiteral("--seconds"), QStringLiteral("--csv"), QStringLiteral("--password"), QStringLiteral("--front"),
                   QStringLiteral("--rear"), QStringLiteral("--fps"), QStringLiteral("--seed")});
  if (!o.Error().isEmpty()) return Failed(o.Error());
  if (o.Positional().size() != 1) return Failed(QStringLiteral("pair needs one folder (see camsim --help)"));
  const std::optional<QDateTime> start = ParseStart(o.Value(QStringLiteral("--start")));
  if (!start) return Failed(QStringLiteral("pair needs --start YYYYMMDD_HHMMSS"));
  // These two options are the only pair checked for conflict. Without this check, --no-drive-data
  // would silently win, because it is applied after --csv below.
  if (o.Has(QStringLiteral("--csv")) && o.Has(QStringLiteral("--no-drive-data")))
    return Failed(QStringLiteral("--csv and --no-drive-data exclude each other"));

  PairOptions p;
  if (o.Has(QStringLiteral("--seconds"))) {
    const std::optional<int> v = ParseInt(o.Value(QStringLiteral("--seconds")), 1, 3600);
    if (!v) return Failed(QStringLiteral("--seconds must be 1 to 3600"));
    p.seconds = *v;
  }
  if (o.Has(QStringLiteral("--fps"))) {
    const std::optional<int> v = ParseInt(o.Value(QStringLiteral("--fps")), 1, 120);
    if (!v) return Failed(QStringLiteral("--fps must be 1 to 120"));
    p.fps = *v;
  }
  if (o.Has(QStringLiteral("--seed"))) {
    const std::optional<int> v = ParseInt(o.Value(QStringLiteral("--seed")), 0, 1000000);
    if (!v) return Failed(QStringLiteral("--seed must be 0 to 1000000"));
    p.seed = *v;
  }
  // The conditional expression yields a reference to either `p.front` or `p.rear`, so one
  // assignment serves both options.
  for (const char* which : {"--front", "--rear"}) {
    const QString name = QString::fromLatin1(which);
    if (!o.Has(name)) continue;
    const std::optional<QSize> size = ParseSize(o.Value(name));
    if (!size) return Failed(QStringLiteral("%1 takes WIDTHxHEIGHT").arg(name));
    (name == QLatin1String("--front") ? p.front : p.rear) = *size;
  }
  if (o.Has(QStringLiteral("--csv"))) {
    p.driveData = DriveDataSource::Csv;
    p.csvPath = o.Value(QStringLiteral("--csv"));
  }
  if (o.Has(QStringLiteral("--no-drive-data"))) p.driveData = DriveDataSource::None;
  if (o.Has(QStringLiteral("--parking"))) p.profile = DriveProfile::Parking;
  if (o.Has(QStringLiteral("--frame-code"))) p.frameCode = true;
  if (o.Has(QStringLiteral("--time-only"))) p.layout = DriveDataLayout::TimeOnly;
  if (o.Has(QStringLiteral("--password"))) {
    // The password is converted with ToAnsi before the emptiness check. Both an empty argument and
    // one that ToAnsi turns into no bytes are therefore refused.
    p.password = ToAnsi(o.Value(QStringLiteral("--password")));
    if (p.password.isEmpty()) return Failed(QStringLiteral("--password must not be empty"));
  }
  p.withRear = !o.Has(QStringLiteral("--no-rear"));
  if (!WriteRecordingPair(o.Positional()[0], *start, p)) return Failed(CamSimError());
  return 0;
}

// Writes one 12-minute synthetic drive per day, using the default minutes of SyntheticDays, for 1
// to 366 days (2 when --days is absent).
int Log(const QStringList& words) {
  const Options o(words, {}, {QStringLiteral("--start"), QStringLiteral("--days")});
  if (!o.Error().isEmpty()) return Failed(o.Error());
  if (o.Positional().size() != 1) return Failed(QStringLiteral("log needs one file (see camsim --help)"));
  const std::optional<QDateTime> start = ParseStart(o.Value(QStringLiteral("--start")));
  if (!start) return Failed(QStringLiteral("log needs --start YYYYMMDD_HHMMSS"));
  int days = 2;
  if (o.Has(QStringLiteral("--days"))) {
    const std::optional<int> v = ParseInt(o.Value(QStringLiteral("--days")), 1, 366);
    if (!v) return Failed(QStringLiteral("--days must be 1 to 366"));
    days = *v;
  }
  const QString path = o.Positional()[0];
  // The file's folder is made first, together with any missing parents; mkpath also succeeds when
  // the folder already exists.
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) return Failed(QStringLiteral("cannot make the folder %1").arg(folder));
  if (!WriteDrivingLog(path, SyntheticDays(*start, days))) return Failed(CamSimError());
  return 0;
}

// Reads the drive samples of folder/name and groups them into bursts above the threshold. It
// writes at most the five events that FindEvents returns by default.
int Event(const QStringList& words) {
  const Options o(words, {}, {QStringLiteral("--threshold")});
  if (!o.Error().isEmpty()) return Failed(o.Error());
  if (o.Positional().size() != 2) return Failed(QStringLiteral("event needs a folder and a recording name (see camsim --help)"));
  double threshold = 0.7;
  if (o.Has(QStringLiteral("--threshold"))) {
    bool ok = false;
    threshold = o.Value(QStringLiteral("--threshold")).toDouble(&ok);
    // Written as a negated range test, so a NaN, for which both comparisons are false, is refused
    // along with values at or below 0 and at or above 100.
    if (!ok || !(threshold > 0 && threshold < 100)) return Failed(QStringLiteral("--threshold takes a value in g"));
  }
  const QString folder = o.Positional()[0], name = o.Positional()[1];
  const std::optional<std::vector<DriveSample>> samples = ReadCameraDriveData(QDir(folder).filePath(name));
  if (!samples) return Failed(CamSimError());
  const std::vector<DriveEvent> events = FindEvents(*samples, threshold);
  // When no sample passes the threshold, the command writes no file and exits with status 1, so
  // callers can tell "nothing found" from success.
  if (events.empty()) return Failed(QStringLiteral("no sample of %1 passes %2 g; no event file written").arg(name).arg(threshold));
  if (!WriteEventFile(folder, name, events)) return Failed(CamSimError());
  return 0;
}

int Setup(const QStringList& words) {
  const Options o(words, {}, {QStringLiteral("--password")});
  if (!o.Error().isEmpty()) return Failed(o.Error());
  if (o.Positional().size() != 1) return Failed(QStringLiteral("setup needs the card's folder (see camsim --help)"));
  // Without --password, the setup folder uses kDemoPassword, the same constant behind the
  // documented default.
  const QByteArray password =
      o.Has(QStringLiteral("--password")) ? ToAnsi(o.Value(QStringLiteral("--password"))) : QByteArray(kDemoPassword);
  if (!WriteSetupFolder(o.Positional()[0], password)) return Failed(CamSimError());
  return 0;
}

// The only option is the clip length (1 to 600 s). All other DemoCardOptions fields keep their
// defaults.
int DemoCard(const QStringList& words) {
  const Options o(words, {}, {QStringLiteral("--clip-seconds")});
  if (!o.Error().isEmpty()) return Failed(o.Error());
  if (o.Positional().size() != 1) return Failed(QStringLiteral("demo-card needs a folder (see camsim --help)"));
  DemoCardOptions options;
  if (o.Has(QStringLiteral("--clip-seconds"))) {
    const std::optional<int> v = ParseInt(o.Value(QStringLiteral("--clip-seconds")), 1, 600);
    if (!v) return Failed(QStringLiteral("--clip-seconds must be 1 to 600"));
    options.clipSeconds = *v;
  }
  QElapsedTimer clock;
  clock.start();
  if (!WriteDemoCard(o.Positional()[0], options)) return Failed(CamSimError());
  // The elapsed milliseconds are divided by 1000 and printed with one decimal, so 12345 ms appears
  // as "12.3 s". The report goes to stderr, like every other message.
  std::fprintf(stderr, "camsim: demo card written to %s in %.1f s\n", qPrintable(o.Positional()[0]),
               static_cast<double>(clock.elapsed()) / 1000.0);
  return 0;
}

}  // namespace
}  // namespace kv

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Drops the program's own name, so `args[0]` is the command and `rest` holds only that command's
  // words.
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.isEmpty()) {
    std::fputs(kv::kUsage, stderr);
    return 1;
  }
  const QString command = args[0];
  const QStringList rest = args.mid(1);
  // Help is matched only as the first word. A "--help" given after a command is treated by Options
  // as an unknown option.
  if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
    std::fputs(kv::kUsage, stdout);
    return 0;
  }
  if (command == QLatin1String("pair")) return kv::Pair(rest);
  if (command == QLatin1String("log")) return kv::Log(rest);
  if (command == QLatin1String("event")) return kv::Event(rest);
  if (command == QLatin1String("setup")) return kv::Setup(rest);
  if (command == QLatin1String("demo-card")) return kv::DemoCard(rest);
  // Any other first word, including an option such as "--seed" given before a command, ends here
  // with exit status 1.
  return kv::Failed(QStringLiteral("unknown command \"%1\" (see camsim --help)").arg(command));
}

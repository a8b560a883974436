// export: a range of a recording pair as one video with the drive data burned in.
#include "Cli.h"

#include "export/ClipExport.h"
#include "platform/TextCodec.h"
#include "settings/ViewerSettings.h"

#include <QRegularExpression>

#include <unistd.h>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>

namespace kv::cli {
namespace {

std::atomic<bool> g_interrupted{false};

// Only sets an atomic flag, which is all a signal handler may safely do; the export loop polls
// this flag.
extern "C" void OnInterrupt(int) {
  g_interrupted = true;
}

// Gives nothing when the option is absent and -1 when its text is not a finite number of zero or
// more. For example, "abc", "-3" and "inf" all give -1, so the caller needs only one check.
std::optional<double> Seconds(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  bool ok = false;
  const double v = text->toDouble(&ok);
  if (!ok || !std::isfinite(v) || v < 0.0) return -1.0;
  return v;
}

}  // namespace

int Export(const QStringList& args) {
  QStringList words = args;
  // The flag is taken out before Parse, because Parse would treat "--no-overlay" as an unknown
  // option with a value and print the usage text.
  const bool noOverlay = words.removeAll(QStringLiteral("--no-overlay")) > 0;
  QStringList known = kPasswordOptions;
  known << QStringLiteral("from") << QStringLiteral("to") << QStringLiteral("layout")
        << QStringLiteral("size");
  const Arguments parsed = Parse(words, known);
  // Takes two positional arguments, the front recording and the output file; a password option may
  // follow.
  if (parsed.positional.size() != 2 || !parsed.unknown.isEmpty()) return Usage();
  std::optional<QString> password;
  if (!ReadPassword(parsed, password)) return 2;

  ExportRequest request;
  request.front = parsed.positional[0];
  request.output = parsed.positional[1];
  request.overlay = !noOverlay;
  // The password goes on as bytes in the local code page; when no password is given, it is an
  // empty array.
  request.password = password ? ToAnsi(*password) : QByteArray();
  // The speed unit of the exported overlay follows the viewer's saved setting; a nonzero value
  // means km/h.
  request.speedKmh = ReadViewerSettingInt(QLatin1String(setting::kSpeedUnit)) != 0;
  const std::optional<double> from = Seconds(parsed.Option(QStringLiteral("from")));
  const std::optional<double> to = Seconds(parsed.Option(QStringLiteral("to")));
  if ((from && *from < 0.0) || (to && *to < 0.0)) {
    Err() << "--from and --to take seconds from the start of the recording\n";
    return 2;
  }
  request.fromSeconds = from.value_or(0.0);
  // When --to is absent, the end value is -1; --from defaults to the start of the recording.
  request.toSeconds = to.value_or(-1.0);
  if (const auto layout = parsed.Option(QStringLiteral("layout"))) {
    const std::optional<ExportLayout> l = ExportLayoutFromName(*layout);
    if (!l) {
      Err() << "--layout is side, inset, front or rear\n";
      return 2;
    }
    request.layout = *l;
  }
  if (const auto size = parsed.Option(QStringLiteral("size"))) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d{2,4})x(\\d{2,4})$")).match(*size);
    if (!m.hasMatch()) {
      Err() << "--size is WIDTHxHEIGHT, each camera's picture in the export\n";
      return 2;
    }
    request.size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
  }

  const PreparedExport prepared = PrepareExport(request);
  if (!prepared.plan) return Fail(request.front, 0, prepared.error);
  // A note from the preparation goes to stderr, so stdout keeps only the output path.
  if (!prepared.note.isEmpty()) Err() << prepared.note << "\n";
  // The note is flushed now, because the progress line below is written through a separate C stdio
  // stream.
  Err().flush();

  // Ctrl+C ends the export and leaves no file.
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  std::stop_source stop;
  // The progress line is drawn only when stderr is a terminal, so logs from scripts do not fill
  // with carriage returns.
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  int lastPercent = -1;
  const ExportResult result = RunExport(*prepared.plan, stop.get_token(), [&](const ExportProgress& p) {
    // The flag is checked only when progress is reported, so a stop takes effect at the next
    // progress call.
    if (g_interrupted) stop.request_stop();
    if (!terminal) return;
    // Integer percent: 37 of 120 frames gives 3700 / 120 = 30. With no frame total, the line shows
    // 0.
    const int percent = p.framesTotal > 0 ? p.framesDone * 100 / p.framesTotal : 0;
    // A line is redrawn only when the percent changes, and always on the last frame, so the final
    // 100% line is never skipped.
    if (percent == lastPercent && p.framesDone != p.framesTotal) return;
    lastPercent = percent;
    const QString left =
        p.secondsLeft < 0.0 ? QString() : QStringLiteral(", %1 s left").arg(qRound(p.secondsLeft));
    // The leading "\r" writes over the previous line, and the trailing spaces blank any leftover
    // text from a longer earlier line.
    std::fprintf(stderr, "\rExporting %3d%% (%d/%d frames%s)   ", percent, p.framesDone, p.framesTotal,
                 qPrintable(left));
    std::fflush(stderr);
  });
  if (terminal) std::fprintf(stderr, "\n");
  std::signal(SIGINT, SIG_DFL);
  // The default handlers come back after the export, so a later Ctrl+C ends the program as usual.
  std::signal(SIGTERM, SIG_DFL);
  switch (result.status) {
    case ExportStatus::Done:
      // An export that succeeds can still carry a message, which is shown on stderr.
      if (!result.message.isEmpty()) Err() << result.message << "\n";
      Out() << request.output << "\n";
      return 0;
    case ExportStatus::Cancelled:
      return Fail(request.front, 0, QStringLiteral("The export was cancelled"));
    case ExportStatus::Failed:
      break;
  }
  return Fail(request.front, 0, result.message);
}

}  // namespace kv::cli

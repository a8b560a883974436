#pragma once
// Clip export: a range of a recording pair as one H.264 MP4 with both cameras in one picture and
// the drive data burned in. Logic only; the export window and the command-line tool drive it.
#include "recording/RecordingInfo.h"

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

namespace kv {

enum class ExportLayout { SideBySide, Inset, FrontOnly, RearOnly };

// "side", "inset", "front", "rear": the command line's names.
std::optional<ExportLayout> ExportLayoutFromName(const QString& name);
QString ExportLayoutName(ExportLayout layout);

struct ExportRequest {
  QString front;   // the front recording (drf0_…); its rear (drf1_…) is found beside it
  QString output;  // the MP4 to write
  double fromSeconds = 0.0;
  double toSeconds = -1.0;  // negative: to the end
  ExportLayout layout = ExportLayout::SideBySide;
  bool overlay = true;
  QSize size;            // each camera's picture in the output; empty: the front's own
  QByteArray password;   // 8-bit; for encrypted recordings
  bool speedKmh = true;  // the overlay's unit
  QString x264Preset = QStringLiteral("veryfast");
};

// What a prepared export reads: the pair's sources and drive data, checked on the caller's thread
// (reading drive data may say something through Prompts, which belong to that thread).
struct ExportPlan;

struct ExportProgress {
  int framesDone = 0;
  int framesTotal = 0;        // the range's frames as the front's rate gives them
  double secondsLeft = -1.0;  // negative until it can be told
};

enum class ExportStatus { Done, Cancelled, Failed };

struct ExportResult {
  ExportStatus status = ExportStatus::Failed;
  QString message;  // why it failed; for Done, notes such as a missing rear picture
  int frames = 0;
  QSize pictureSize;
};

// Checks the request and opens what it needs: the recordings (an encrypted one through its
// deciphered header, nothing deciphered on disk), their drive data. Fails with a message for the
// user: a missing or unreadable recording, a wrong password, an empty range, an output that is
// one of the recordings.
struct PreparedExport {
  std::shared_ptr<ExportPlan> plan;
  QString error;
  QString note;  // said to the user but no failure (a front-only pair exported as front only)
};
PreparedExport PrepareExport(const ExportRequest& request);

// Runs a prepared export on the calling thread. The picture goes to a temporary file beside the
// output (0600), renamed over the output only when complete; a stop request, like a failure,
// removes it and leaves nothing. `progress` is called from this thread.
ExportResult RunExport(const ExportPlan& plan, std::stop_token stop,
                       const std::function<void(const ExportProgress&)>& progress);

// One export on a worker thread of its own: signals arrive on the object's thread.
class ClipExporter : public QObject {
  Q_OBJECT
 public:
  explicit ClipExporter(QObject* parent = nullptr);
  ~ClipExporter() override;  // stops and joins a running export (its file is removed)

  // False, with the message in `error`, when the request cannot start; else the export runs and
  // ends with Finished. One export at a time.
  bool Start(const ExportRequest& request, QString* error);
  void Cancel();
  bool Running() const { return running_; }

 Q_SIGNALS:
  void Progress(int framesDone, int framesTotal, double secondsLeft);
  void Finished(int status, const QString& message, const QString& output);

 private:
  std::jthread worker_;
  bool running_ = false;
};

// The output's picture size for a layout, each camera's picture being `camera`.
QSize ExportPictureSize(ExportLayout layout, QSize camera);

// The default file name of an export: the recording's start and the range, "20260102_101500_
// 2.0-6.0s.mp4", "…_2.0s-end.mp4" to its end, "…_full.mp4" without a range.
QString DefaultExportName(const QString& frontPath, double fromSeconds, double toSeconds);

}  // namespace kv

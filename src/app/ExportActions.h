#pragma once
// Getting an incident out of the main window: the marked range on the seek bar (I, O, its context
// menu), the export window (Ctrl+E) and the open recording's track as a file.
#include "recording/RecordingInfo.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace kv {

class CBitmapSlider;
class CExportDlg;
class PlaybackControl;
class WorkingCopies;

class ExportActions : public QObject {
  Q_OBJECT
 public:
  struct Parts {
    QWidget& window;
    CBitmapSlider& slider;
    PlaybackControl& control;
    WorkingCopies& copies;
    const RecordingInfo& info;
    std::function<bool()> speedKmh;
  };
  explicit ExportActions(Parts parts, QObject* parent = nullptr);
  ~ExportActions() override;

  // I, O and Ctrl+E; true when the key was one of them.
  bool HandleKey(const QKeyEvent& event);

  void MarkStart();  // at the playing time
  void MarkEnd();
  void ClearMarks();
  std::optional<qint64> StartMs() const { return startMs_; }
  std::optional<qint64> EndMs() const { return endMs_; }

  // Opens (or brings up) the export window for the open recording and the marked range.
  void OpenExportWindow();
  CExportDlg* Window() const;
  // The open recording's track through the save dialog; the file written.
  QString ExportTrack();

 private:
  void ShowMenu(const QPoint& at);
  void ShowMarks();
  void FollowRecording();

  Parts p_;
  QString markedFront_;  // the recording the marks belong to
  std::optional<qint64> startMs_, endMs_;
  QPointer<CExportDlg> window_;
};

}  // namespace kv

#include "app/ExportActions.h"

#include "platform/Prompts.h"
#include "playback/PlaybackControl.h"
#include "playback/WorkingCopies.h"
#include "ui/controls/BitmapSlider.h"
#include "ui/export/ExportDlg.h"
#include "ui/export/TrackExport.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>

namespace kv {

ExportActions::ExportActions(Parts parts, QObject* parent) : QObject(parent), p_(std::move(parts)) {
  // A right-click on the seek bar opens ShowMenu at the clicked point.
  p_.slider.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&p_.slider, &QWidget::customContextMenuRequested, this, &ExportActions::ShowMenu);
  connect(&p_.control, &PlaybackControl::PhaseChanged, this, [this] { FollowRecording(); });
}

// The window is the main window's child; an export still running there is ended with it.
ExportActions::~ExportActions() = default;

CExportDlg* ExportActions::Window() const {
  return window_;
}

bool ExportActions::HandleKey(const QKeyEvent& event) {
  // The keypad flag is masked so that only Ctrl or no modifier decide which key matched.
  const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
  if (event.key() == Qt::Key_E && mods == Qt::ControlModifier) {
    OpenExportWindow();
    return true;
  }
  if (mods != Qt::NoModifier) return false;
  if (event.key() == Qt::Key_I) {
    MarkStart();
    return true;
  }
  if (event.key() == Qt::Key_O) {
    MarkEnd();
    return true;
  }
  return false;
}

void ExportActions::MarkStart() {
  const PlayerBase& lead = p_.control.Leading();
  if (!lead.IsPlayingOrPaused()) return;
  markedFront_ = p_.control.FrontPath();
  startMs_ = lead.GetTime();
  if (endMs_ && *endMs_ <= *startMs_) endMs_.reset();  // a start after the end begins a new range
  ShowMarks();
}

void ExportActions::MarkEnd() {
  const PlayerBase& lead = p_.control.Leading();
  if (!lead.IsPlayingOrPaused()) return;
  markedFront_ = p_.control.FrontPath();
  endMs_ = lead.GetTime();
  // An end at or before the start drops the start, as MarkStart does the other way round.
  if (startMs_ && *startMs_ >= *endMs_) startMs_.reset();
  ShowMarks();
}

void ExportActions::ClearMarks() {
  startMs_.reset();
  endMs_.reset();
  ShowMarks();
}

void ExportActions::ShowMarks() {
  const qint64 length = p_.control.Leading().GetLength();
  const auto pos = [length](std::optional<qint64> ms) -> std::optional<int> {
    if (!ms || length <= 0) return std::nullopt;
    // Milliseconds to the slider scale: 30000 ms of a 120000 ms recording gives 2500. Times past
    // the length are clamped to 10000.
    return static_cast<int>(std::clamp<qint64>(*ms * 10000 / length, 0, 10000));
  };
  p_.slider.SetMarks(pos(startMs_), pos(endMs_));
}

// Marks belong to one recording: another one (or none) clears them.
void ExportActions::FollowRecording() {
  // For the same recording the marks are redrawn against the leading player's current length.
  if ((startMs_ || endMs_) && p_.control.FrontPath() != markedFront_)
    ClearMarks();
  else if (startMs_ || endMs_)
    ShowMarks();
}

void ExportActions::OpenExportWindow() {
  const QString front = p_.control.FrontPath();
  if (front.isEmpty() || !p_.control.Leading().IsPlayingOrPaused()) {
    MessageRequest m;
    m.text = QStringLiteral("Open a recording with its front camera file to export a clip.");
    CurrentPrompts().Message(m);
    return;
  }
  // Made once as a child of the main window; the QPointer becomes null if the window is destroyed,
  // so it is made again.
  if (!window_) {
    window_ = new CExportDlg(&p_.window);
    window_->setWindowFlag(Qt::Window);
  }
  // A running export keeps its source, and the window is only brought up.
  if (!window_->Running()) {
    ExportSource source;
    source.front = front;
    source.fromSeconds = startMs_ ? *startMs_ / 1000.0 : 0.0;
    // Without marks the range runs from 0 s, and -1 is passed as the end.
    source.toSeconds = endMs_ ? *endMs_ / 1000.0 : -1.0;
    source.password = p_.copies.AcceptedPassword();
    source.speedKmh = p_.speedKmh();
    window_->SetSource(source);
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}

QString ExportActions::ExportTrack() {
  const QString front = p_.control.FrontPath();
  const TrackSegment track = RecordingTrack(QFileInfo(front).fileName(), p_.info);
  if (front.isEmpty() || track.points.empty()) {
    MessageRequest m;
    m.text = QStringLiteral("The open recording has no positions to export.");
    CurrentPrompts().Message(m);
    return {};
  }
  // The proposal is the default export folder plus the recording's base name with .gpx, so
  // drf0_x.mp4 gives drf0_x.gpx.
  const QString proposed =
      DefaultExportFolder() + u'/' + QFileInfo(front).completeBaseName() + QStringLiteral(".gpx");
  return SaveTrackFile({track}, QFileInfo(front).fileName(), proposed, RecordingCsv(p_.info));
}

void ExportActions::ShowMenu(const QPoint& at) {
  const bool open = p_.control.Leading().IsPlayingOrPaused();
  QMenu menu(&p_.window);
  QAction* start = menu.addAction(QStringLiteral("Mark start at the playing time\tI"));
  QAction* end = menu.addAction(QStringLiteral("Mark end at the playing time\tO"));
  QAction* clear = menu.addAction(QStringLiteral("Clear marks"));
  menu.addSeparator();
  QAction* clip = menu.addAction(QStringLiteral("Export clip...\tCtrl+E"));
  QAction* track = menu.addAction(QStringLiteral("Export track (GPX, KML, CSV)..."));
  start->setEnabled(open);
  end->setEnabled(open);
  // Clear needs at least one mark; the other actions need an open recording.
  clear->setEnabled(startMs_ || endMs_);
  clip->setEnabled(open);
  track->setEnabled(open);
  QAction* chosen = menu.exec(p_.slider.mapToGlobal(at));
  // A dismissed menu returns null, which matches none of the actions.
  if (chosen == start) MarkStart();
  if (chosen == end) MarkEnd();
  if (chosen == clear) ClearMarks();
  if (chosen == clip) OpenExportWindow();
  if (chosen == track) ExportTrack();
}

}  // namespace kv

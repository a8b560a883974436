#pragma once
#include "recording/DashboardGeometry.h"
#include "recording/EventFiles.h"
#include "recording/RecordingInfo.h"

#include <QFont>
#include <QObject>
#include <QString>

#include <array>
#include <map>
#include <optional>

class QPainter;

namespace kv {

// What the window knows at paint time.
struct DashboardInputs {
  bool hasMedia = false;
  qint64 lengthMs = 0;
  qint64 timeMs = 0;
  bool frontPresent = false, rearPresent = false;
  int language = 0;
};

// The instrument panel of the main window: speedometer, strip graph with its cursor, the
// dashboard labels, event markers on the time bar and the notice over a missing rear picture.
// It reads the window's recording and event list and paints over the window's skin.
class CDashboard : public QObject {
  Q_OBJECT
 public:
  CDashboard(const RecordingInfo& info, const EventList& events, QObject* parent = nullptr);

  int graphMode = 1;  // 1 gravity, 0 speed
  bool speedUnitKmh = true;

  // The read-out's font, set once when the dashboard is made.
  void SetDashFont();
  // A recording is about to be opened (or none is): labels empty, no needle, no graph.
  void ClearDashboard();
  // The elapsed and total time texts into labels 1186 and 1187.
  void UpdateTimeLabels(const QString& elapsed, const QString& total);
  // Date and time, peak G and position of the sample at a playing time (nothing at exactly 0.0).
  void UpdateInfoLabels(double seconds);
  // The two coordinate texts of the sample at a playing time.
  void FormatCoordinates(double seconds);
  // The time bar is painted whole on every paint, so clearing it is a repaint.
  void ClearTimeBar();
  // Needle, read-out and the sample's date, time, peak G and position at a playing time.
  void UpdateInstruments(double seconds);
  // Cursor, G labels and traces for the media's length and position; kept for painting.
  void RefreshGraph(const DashboardInputs& in);
  // The G values of a clicked graph column in the three G labels.
  void ShowGraphColumnValues(int column);
  void OnGravityButton();
  void OnSpeedButton();

  // Labels 1188–1194 (the time labels 1186 and 1187 belong to the playback control).
  QString LabelText(int id) const;
  bool LabelVisible(int id) const;  // 1188 stays hidden until the graph shows a value

  // Everything below, in this order, over the window's skin.
  void Paint(QPainter& painter, const DashboardInputs& in) const;

  void DrawDashText(QPainter& painter, const QString& text, const QColor& colour, int x, int y) const;
  void DrawSpeedDial(QPainter& painter) const;
  void DrawSpeed(QPainter& painter, double seconds) const;
  void DrawGraphOverlay(QPainter& painter, double len, double pos) const;
  void DrawGravityGraph(QPainter& painter, double len) const;
  void DrawSpeedGraph(QPainter& painter, double len) const;
  void DrawEventMarkers(QPainter& painter, qint64 lengthMs) const;
  void DrawRateIndicator(QPainter& painter, float rate) const;
  void DrawVolumeIndicator(QPainter& painter, int level) const;
  void DrawChannelNotice(QPainter& painter, const DashboardInputs& in) const;

 Q_SIGNALS:
  // Labels or pictures changed: the window copies LabelText into its labels and repaints.
  void Changed();

 private:
  void SetGLabels(const GSensorSample& g);
  void SwitchGraph(int mode);

  const RecordingInfo& info_;
  const EventList& events_;
  std::map<int, QString> labels_;
  bool xLabelShown_ = false;
  QFont dashFont_;
  std::optional<double> speedSeconds_;  // the playing time of the needle; none until the first sample
  DashboardInputs lastGraph_;           // what the graph was last refreshed for
  std::optional<int> cursorX_;
  std::array<Polyline, 3> gravity_;
  GraphColumnValues columns_;  // of the last gravity graph, for clicks on the graph
  Polyline speed_;
};

}  // namespace kv

#pragma once
#include "recording/DashboardGeometry.h"
#include "recording/EventFiles.h"
#include "recording/RecordingInfo.h"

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

  // A recording is about to be opened (or none is): labels empty, no needle, no graph.
  void ClearDashboard();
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

  void Paint(QPainter& painter, const DashboardInputs& in) const;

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
  std::optional<int> speedKmh_;  // the needle's speed; none until the first sample is drawn
  DashboardInputs lastGraph_;    // what the graph was last refreshed for
  std::optional<int> cursorX_;
  std::array<Polyline, 3> gravity_;
  GraphColumnValues columns_;  // of the last gravity graph, for clicks on the graph
  Polyline speed_;
};

}  // namespace kv

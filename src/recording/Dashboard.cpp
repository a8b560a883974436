/*
 * Keeps the main window's instrument state and paints it. That state is the label texts keyed by
 * label id, the needle speed, the graph cursor and the gravity or speed traces. All of it is
 * computed by the DashboardGeometry functions from a RecordingInfo and an EventList held by
 * reference, which must outlive this object. The update methods change this state and emit
 * Changed; the window then reads LabelText and calls Paint, which only reads state. RefreshGraph
 * keeps its inputs so that a switch of graph mode can redraw without the window.
 */
#include "recording/Dashboard.h"

#include "controls/Skin.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

namespace kv {
namespace {

constexpr int kLabelX = 1188, kLabelDateTime = 1189, kLabelPeakG = 1190, kLabelLatitude = 1191,
              kLabelLongitude = 1192, kLabelY = 1193, kLabelZ = 1194;

const QColor kNeedle(255, 255, 0);
const QColor kReadout(234, 123, 41);
const QColor kCursor(255, 0, 0);
const QColor kAxisColours[3] = {QColor(0, 0, 255), QColor(0, 255, 0), QColor(128, 0, 255)};
const QColor kSpeedTrace(128, 255, 255);
constexpr QPoint kReadoutAt(460, 615);
// The graph cursor runs from the standstill line to the top of the plot.
constexpr int kCursorBottom = 620, kCursorTop = 524;

// The sample count is clamped to both the samples actually held and the recorded sampleCount.
int UsableSamples(const RecordingInfo& info) {
  return static_cast<int>(std::clamp<qint64>(static_cast<qint64>(info.samples.size()), 0, info.sampleCount));
}

// The read-out's face: Arial-like, bold, 18 px.
QFont DashFont() {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(18);
  font.setBold(true);
  return font;
}

// An empty line draws nothing, and a line of one point is drawn as a dot.
void DrawPolyline(QPainter& painter, const Polyline& line) {
  if (line.size() == 1) painter.drawPoint(line.front());
  if (line.size() > 1) painter.drawPolyline(line.data(), static_cast<int>(line.size()));
}

}  // namespace

CDashboard::CDashboard(const RecordingInfo& info, const EventList& events, QObject* parent)
    : QObject(parent), info_(info), events_(events) {
  // operator[] inserts an empty text for each id from 1188 to 1194. This presence is what makes
  // LabelVisible true for them.
  for (int id = kLabelX; id <= kLabelZ; ++id) labels_[id];
}

void CDashboard::ClearDashboard() {
  // Only the texts are emptied; the keys stay, so the labels remain visible but blank.
  // xLabelShown_ is left as it was.
  for (auto& [id, text] : labels_) text.clear();
  speedKmh_.reset();
  // The reset inputs have hasMedia false, so a later mode switch refreshes nothing until the
  // window sends real inputs.
  lastGraph_ = {};
  cursorX_.reset();
  for (Polyline& line : gravity_) line.clear();
  speed_.clear();
  columns_ = {};
  Q_EMIT Changed();
}

void CDashboard::ClearTimeBar() { Q_EMIT Changed(); }

void CDashboard::UpdateInstruments(double seconds) {
  const int count = UsableSamples(info_);
  if (count < 1) return;
  // The index is clamped to the last usable sample, so a time past the end shows the final sample.
  const int i = std::min(SampleIndexAt(info_, seconds), count - 1);
  speedKmh_ = info_.samples[static_cast<size_t>(i)].gps.speed;
  // InfoLabelTexts gives nothing at exactly 0 seconds. There the needle moves but the text labels
  // keep their previous values.
  if (const std::optional<InfoTexts> t = InfoLabelTexts(info_, seconds)) {
    labels_[kLabelDateTime] = t->dateTime;
    labels_[kLabelPeakG] = t->peakG;
    labels_[kLabelLatitude] = t->latitude;
    labels_[kLabelLongitude] = t->longitude;
  }
  Q_EMIT Changed();
}

void CDashboard::RefreshGraph(const DashboardInputs& in) {
  // The inputs are stored before the early returns, so SwitchGraph always reuses the latest
  // inputs.
  lastGraph_ = in;
  // Without media the window's graph timer stops; what is shown stays.
  if (!in.hasMedia) return;
  if (UsableSamples(info_) < 1) return;
  const double len = static_cast<double>(in.lengthMs) / 1000.0;
  const double pos = static_cast<double>(in.timeMs) / 1000.0;

  // A cursor position right of the graph (or before it) leaves cursor and labels as they were.
  if (const std::optional<int> x = GraphCursorX(len, pos)) {
    cursorX_ = x;
    if (const std::optional<GSensorSample> g = OverlayGValues(info_, events_, pos)) {
      SetGLabels(*g);
      xLabelShown_ = true;
    }
  }
  // The other mode's traces are cleared, so Paint draws only the current graph.
  if (graphMode == 1) {
    GravityTraces traces = GravityGraph(info_, events_, len);
    gravity_ = std::move(traces.axes);
    columns_ = traces.columns;
    speed_.clear();
  } else {
    speed_ = SpeedGraph(info_, len);
    for (Polyline& line : gravity_) line.clear();
  }
  Q_EMIT Changed();
}

void CDashboard::ShowGraphColumnValues(int column) {
  if (UsableSamples(info_) < 1) return;
  // Columns above 2 read the values two places earlier: a click reported as column 5 shows column
  // 3. Columns 0 to 2 are unchanged.
  if (column > 2) column -= 2;
  if (column < 0 || column >= kGraphColumnCapacity) return;
  const auto c = static_cast<size_t>(column);
  SetGLabels({columns_.x[c], columns_.y[c], columns_.z[c]});
  Q_EMIT Changed();
}

void CDashboard::OnGravityButton() { SwitchGraph(1); }
void CDashboard::OnSpeedButton() { SwitchGraph(0); }

void CDashboard::SwitchGraph(int mode) {
  graphMode = mode;
  // The panel starts empty in the new mode; the refresh draws what there is to draw.
  cursorX_.reset();
  for (Polyline& line : gravity_) line.clear();
  speed_.clear();
  // When the stored inputs have no media, the refresh returns early and the panel stays empty;
  // Changed is still emitted here.
  RefreshGraph(lastGraph_);
  Q_EMIT Changed();
}

void CDashboard::SetGLabels(const GSensorSample& g) {
  const std::array<QString, 3> texts = GLabelTexts(g);
  labels_[kLabelX] = texts[0];
  labels_[kLabelY] = texts[1];
  labels_[kLabelZ] = texts[2];
}

QString CDashboard::LabelText(int id) const {
  const auto it = labels_.find(id);
  return it == labels_.end() ? QString() : it->second;
}

bool CDashboard::LabelVisible(int id) const {
  // Every other id is visible only if the constructor inserted it, which covers 1189 to 1194.
  if (id == kLabelX) return xLabelShown_;
  return labels_.count(id) != 0;
}

void CDashboard::Paint(QPainter& painter, const DashboardInputs& in) const {
  const Skin& skin = Skin::Current();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);

  // Only the front camera recorded: its notice covers the empty rear picture.
  if (in.frontPresent && !in.rearPresent) {
    if (in.language == 4)
      painter.fillRect(area::kRearVideo, Qt::black);
    else
      painter.drawPixmap(area::kRearVideo.topLeft(), skin.ChannelNotice(Skin::Channel::Rear, in.language));
  }

  // A marker is drawn only when the length is positive. EventMarkerX drops events that would land
  // outside the time bar.
  if (in.hasMedia && in.lengthMs > 0)
    for (const RecordingEvent& e : events_.events)
      if (const std::optional<int> x = EventMarkerX(e.second, in.lengthMs))
        painter.drawPixmap(*x, kEventMarkerTop, skin.EventMarker());

  // The scale follows the graph shown.
  painter.drawPixmap(area::kScaleStrip.topLeft(), graphMode == 1 ? skin.GScale() : skin.SpeedScale(speedUnitKmh));
  painter.drawPixmap(area::kGraphPanel.topLeft(), skin.GraphBackground());
  // The cursor is painted before the traces, so the traces lie over it.
  if (cursorX_) {
    painter.setPen(QPen(kCursor, 2, Qt::SolidLine));
    painter.drawLine(*cursorX_, kCursorBottom, *cursorX_, kCursorTop);
  }
  for (size_t axis = 0; axis < gravity_.size(); ++axis) {
    painter.setPen(QPen(kAxisColours[axis], 1, Qt::SolidLine));
    DrawPolyline(painter, gravity_[axis]);
  }
  painter.setPen(QPen(kSpeedTrace, 1, Qt::SolidLine));
  DrawPolyline(painter, speed_);

  painter.drawPixmap(area::kSpeedDial.topLeft(), skin.SpeedDial(speedUnitKmh));
  // The needle and read-out appear only after UpdateInstruments has set a speed, and vanish after
  // ClearDashboard.
  if (speedKmh_) {
    painter.setPen(QPen(kNeedle, 2, Qt::SolidLine));
    painter.drawLine(kNeedleCentre, NeedleTip(*speedKmh_, speedUnitKmh));
    painter.setFont(DashFont());
    painter.setPen(kReadout);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(QRect(kReadoutAt, QSize(80, 24)), Qt::AlignLeft | Qt::AlignTop,
                     SpeedReadout(*speedKmh_, speedUnitKmh).text);
  }
  painter.restore();
}

}  // namespace kv

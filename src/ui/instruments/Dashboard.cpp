/*
 * Keeps the main window's instrument panel state and paints it: label texts by numeric id, the
 * playing time the speed needle follows, the graph cursor, and either three gravity traces or one
 * speed trace. The update methods only change that state and emit Changed. Paint later draws from
 * it, so traces are worked out once per refresh, not on every paint. RefreshGraph remembers its
 * inputs in lastGraph_; SwitchGraph replays them, and Paint uses them to decide whether a graph is
 * drawn. The recording and event list are held by reference and must outlive the dashboard.
 */
#include "ui/instruments/Dashboard.h"

#include "recording/DashPainting.h"
#include "ui/controls/Skin.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

namespace kv {
namespace {

constexpr int kLabelX = 1188, kLabelDateTime = 1189, kLabelPeakG = 1190, kLabelLatitude = 1191,
              kLabelLongitude = 1192, kLabelY = 1193, kLabelZ = 1194;

const QColor kReadout(234, 123, 41);
const QColor kCursor(255, 0, 0);
// Indexed by axis, in the same order as the three traces in gravity_.
const QColor kAxisColours[3] = {QColor(0, 0, 255), QColor(0, 255, 0), QColor(128, 0, 255)};
const QColor kSpeedTrace(128, 255, 255);
constexpr QPoint kReadoutAt(460, 615);
// The graph cursor runs from the standstill line to the top of the plot.
constexpr int kCursorBottom = 620, kCursorTop = 524;

// The sample count, capped by how many samples are actually stored, so every index below the
// result is valid in samples. For example, sampleCount 100 with 120 stored gives 100, and with 80
// stored gives 80. Each caller returns early when this is below 1.
int UsableSamples(const RecordingInfo& info) {
  return static_cast<int>(std::clamp<qint64>(static_cast<qint64>(info.samples.size()), 0, info.sampleCount));
}

// An empty trace draws nothing, and a one-point trace is still drawn as a dot.
void DrawPolyline(QPainter& painter, const Polyline& line) {
  if (line.size() == 1) painter.drawPoint(line.front());
  if (line.size() > 1) painter.drawPolyline(line.data(), static_cast<int>(line.size()));
}

}  // namespace

CDashboard::CDashboard(const RecordingInfo& info, const EventList& events, QObject* parent)
    : QObject(parent), info_(info), events_(events) {
  // operator[] creates an empty entry for each id from 1188 to 1194, so LabelVisible reports them
  // present from the start; 1188 itself answers from xLabelShown_ instead.
  for (int id = kLabelX; id <= kLabelZ; ++id) labels_[id];
  SetDashFont();
}

// The read-out's face: Arial-like, bold, 18 px.
void CDashboard::SetDashFont() {
  dashFont_ = QFont(QStringLiteral("Arial"));
  dashFont_.setStyleHint(QFont::SansSerif);
  dashFont_.setPixelSize(18);
  dashFont_.setBold(true);
}

void CDashboard::ClearDashboard() {
  for (auto& [id, text] : labels_) text.clear();
  speedSeconds_.reset();
  // Resetting lastGraph_ clears hasMedia, so Paint skips the graph and a later SwitchGraph refresh
  // stops before drawing anything.
  lastGraph_ = {};
  cursorX_.reset();
  for (Polyline& line : gravity_) line.clear();
  speed_.clear();
  columns_ = {};
  Q_EMIT Changed();
}

void CDashboard::ClearTimeBar() {
  Q_EMIT Changed();
}

void CDashboard::UpdateTimeLabels(const QString& elapsed, const QString& total) {
  labels_[1186] = elapsed;
  labels_[1187] = total;
  Q_EMIT Changed();
}

void CDashboard::UpdateInstruments(double seconds) {
  if (UsableSamples(info_) < 1) return;
  // Once this is set, Paint draws the needle through DrawSpeed instead of the bare dial.
  speedSeconds_ = seconds;  // the needle follows at the next paint
  UpdateInfoLabels(seconds);
}

void CDashboard::UpdateInfoLabels(double seconds) {
  if (UsableSamples(info_) < 1) return;
  // The labels change only when texts exist for this time, but Changed is emitted either way.
  if (const std::optional<InfoTexts> t = InfoLabelTexts(info_, seconds)) {
    labels_[kLabelDateTime] = t->dateTime;
    labels_[kLabelPeakG] = t->peakG;
    FormatCoordinates(seconds);
  }
  Q_EMIT Changed();
}

void CDashboard::FormatCoordinates(double seconds) {
  if (const std::optional<InfoTexts> t = InfoLabelTexts(info_, seconds)) {
    labels_[kLabelLatitude] = t->latitude;
    labels_[kLabelLongitude] = t->longitude;
  }
}

void CDashboard::RefreshGraph(const DashboardInputs& in) {
  // Stored before the early returns, so SwitchGraph and Paint see the latest length, position and
  // media state even when nothing is recomputed.
  lastGraph_ = in;
  // Without media the window's graph timer stops; what is shown stays.
  if (!in.hasMedia) return;
  if (UsableSamples(info_) < 1) return;
  // Milliseconds to seconds: a lengthMs of 90500 gives a len of 90.5.
  const double len = static_cast<double>(in.lengthMs) / 1000.0;
  const double pos = static_cast<double>(in.timeMs) / 1000.0;

  // A cursor position right of the graph (or before it) leaves cursor and labels as they were.
  if (const std::optional<int> x = GraphCursorX(len, pos)) {
    cursorX_ = x;
    // The G labels change only when the overlay has values at this position; the first time it
    // does, label 1188 becomes visible.
    if (const std::optional<GSensorSample> g = OverlayGValues(info_, events_, pos)) {
      SetGLabels(*g);
      xLabelShown_ = true;
    }
  }
  // Only the shown mode's traces are kept, and the other mode's are emptied.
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
  // Columns above 2 are shifted down by two, so 5 becomes 3 and 3 becomes 1, while 0 to 2 pass
  // unchanged; anything then outside 0 to kGraphColumnCapacity−1 is ignored.
  if (column > 2) column -= 2;
  if (column < 0 || column >= kGraphColumnCapacity) return;
  const auto c = static_cast<size_t>(column);
  // The values come from columns_, which only a gravity refresh fills and ClearDashboard resets.
  SetGLabels({columns_.x[c], columns_.y[c], columns_.z[c]});
  Q_EMIT Changed();
}

void CDashboard::OnGravityButton() {
  SwitchGraph(1);
}
void CDashboard::OnSpeedButton() {
  SwitchGraph(0);
}

void CDashboard::SwitchGraph(int mode) {
  graphMode = mode;
  // The panel starts empty in the new mode; the refresh draws what there is to draw.
  cursorX_.reset();
  for (Polyline& line : gravity_) line.clear();
  speed_.clear();
  // Replays the last inputs in the new mode; without media it stops after storing them, which
  // leaves the panel empty.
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
  if (id == kLabelX) return xLabelShown_;
  return labels_.count(id) != 0;
}

void CDashboard::Paint(QPainter& painter, const DashboardInputs& in) const {
  // save and restore keep the font, pen, antialiasing and transform changes below from leaking
  // into the caller's painter.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  DrawChannelNotice(painter, in);
  if (in.hasMedia) DrawEventMarkers(painter, in.lengthMs);

  // The scale follows the graph shown.
  const Skin& skin = Skin::Current();
  painter.drawPixmap(area::kScaleStrip.topLeft(),
                     graphMode == 1 ? skin.GScale() : skin.SpeedScale(speedUnitKmh));
  painter.drawPixmap(area::kGraphPanel.topLeft(), skin.GraphBackground());
  // The graph follows lastGraph_, the inputs of the last refresh, not the in passed to this paint.
  if (lastGraph_.hasMedia) {
    const double len = static_cast<double>(lastGraph_.lengthMs) / 1000.0;
    DrawGraphOverlay(painter, len, static_cast<double>(lastGraph_.timeMs) / 1000.0);
    graphMode == 1 ? DrawGravityGraph(painter, len) : DrawSpeedGraph(painter, len);
  }

  if (speedSeconds_)
    DrawSpeed(painter, *speedSeconds_);  // the dial with its needle
  else
    DrawSpeedDial(painter);
  painter.restore();
}

void CDashboard::DrawDashText(QPainter& painter, const QString& text, const QColor& colour, int x,
                              int y) const {
  painter.setFont(dashFont_);
  painter.setPen(colour);
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.drawText(QRect(QPoint(x, y), QSize(80, 24)), Qt::AlignLeft | Qt::AlignTop, text);
}

void CDashboard::DrawSpeedDial(QPainter& painter) const {
  painter.drawPixmap(area::kSpeedDial.topLeft(), Skin::Current().SpeedDial(speedUnitKmh));
}

void CDashboard::DrawSpeed(QPainter& painter, double seconds) const {
  const int count = UsableSamples(info_);
  if (count < 1) return;
  // SampleIndexAt may point past the usable samples, so it is capped at the last one: 130 with 100
  // usable gives 99.
  const int i = std::min(SampleIndexAt(info_, seconds), count - 1);
  const int kmh = info_.samples[static_cast<size_t>(i)].gps.speed;
  DrawSpeedDial(painter);
  painter.save();
  // The needle is painted in the dial's own coordinates.
  painter.translate(area::kSpeedDial.topLeft());
  skin::PaintSpeedNeedle(painter, kmh, speedUnitKmh);
  painter.restore();
  DrawDashText(painter, SpeedReadout(kmh, speedUnitKmh).text, kReadout, kReadoutAt.x(), kReadoutAt.y());
}

// The cursor of the last refresh (a position right of the graph left it where it was).
void CDashboard::DrawGraphOverlay(QPainter& painter, double, double) const {
  // len and pos are ignored; the line comes from cursorX_ as set by RefreshGraph and is 2 px wide,
  // from y 620 up to 524.
  if (!cursorX_ || UsableSamples(info_) < 1) return;
  painter.setPen(QPen(kCursor, 2, Qt::SolidLine));
  painter.drawLine(*cursorX_, kCursorBottom, *cursorX_, kCursorTop);
}

// The traces are worked out when the graph is refreshed (the clicked column's values come from
// the same pass) and drawn here.
void CDashboard::DrawGravityGraph(QPainter& painter, double) const {
  for (size_t axis = 0; axis < gravity_.size(); ++axis) {
    painter.setPen(QPen(kAxisColours[axis], 1, Qt::SolidLine));
    DrawPolyline(painter, gravity_[axis]);
  }
}

void CDashboard::DrawSpeedGraph(QPainter& painter, double) const {
  painter.setPen(QPen(kSpeedTrace, 1, Qt::SolidLine));
  DrawPolyline(painter, speed_);
}

void CDashboard::DrawEventMarkers(QPainter& painter, qint64 lengthMs) const {
  // With no positive length, no marker is placed; events for which EventMarkerX gives no position
  // are skipped.
  if (lengthMs <= 0) return;
  for (const RecordingEvent& e : events_.events)
    if (const std::optional<int> x = EventMarkerX(e.second, lengthMs))
      painter.drawPixmap(*x, kEventMarkerTop, Skin::Current().EventMarker());
}

void CDashboard::DrawRateIndicator(QPainter& painter, float rate) const {
  painter.drawPixmap(area::kRateIndicator.topLeft(), Skin::Current().RateIndicator(rate));
}

void CDashboard::DrawVolumeIndicator(QPainter& painter, int level) const {
  painter.drawPixmap(area::kVolumeIndicator.topLeft(), Skin::Current().VolumeIndicator(level));
}

// Only the front camera recorded: its notice covers the empty rear picture.
void CDashboard::DrawChannelNotice(QPainter& painter, const DashboardInputs& in) const {
  // Drawn only when the front channel is present and the rear is absent; language 4 gets a black
  // fill instead of the skin's notice picture.
  if (!in.frontPresent || in.rearPresent) return;
  if (in.language == 4)
    painter.fillRect(area::kRearVideo, Qt::black);
  else
    painter.drawPixmap(area::kRearVideo.topLeft(),
                       Skin::Current().ChannelNotice(Skin::Channel::Rear, in.language));
}

}  // namespace kv

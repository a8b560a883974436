#include "ui/instruments/Dashboard.h"

#include "camsim/CameraFile.h"
#include "ui/controls/Skin.h"
#include "platform/Prompts.h"
#include "recording/RecordingInfo.h"
#include "support/TempDir.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace kv {
namespace {

const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kLightCyan(128, 255, 255);
const QColor kCanvas(40, 40, 40);

RecordingInfo MakeInfo(int n, double rate, const std::function<void(int, MetaSample&)>& fill) {
  RecordingInfo info;
  info.sampleCount = n;
  info.sampleRate = rate;
  info.samples.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) fill(i, info.samples[static_cast<size_t>(i)]);
  return info;
}

// One sample a second for a minute: steady G of (1, 0, −1) g, the speed given, a fixed position.
RecordingInfo Steady(int kmh) {
  return MakeInfo(60, 1.0, [kmh](int i, MetaSample& s) {
    s.g = {1.0, 0.0, -1.0};
    s.gps.speed = kmh;
    std::strcpy(s.gps.latitude, "3735.1234");
    std::strcpy(s.gps.longitude, "12700.6000");
    s.gps.year = 2024;
    s.gps.month = 3;
    s.gps.day = 5;
    s.gps.hour = 7;
    s.gps.minute = 8;
    s.gps.second = i % 60;
  });
}

DashboardInputs Playing(qint64 timeMs, qint64 lengthMs = 60000) {
  DashboardInputs in;
  in.hasMedia = true;
  in.lengthMs = lengthMs;
  in.timeMs = timeMs;
  in.frontPresent = true;
  in.rearPresent = true;
  in.language = 1;
  return in;
}

QImage Render(const CDashboard& dash, const DashboardInputs& in) {
  QImage image(area::kWindow, QImage::Format_RGB32);
  image.fill(kCanvas);
  QPainter painter(&image);
  dash.Paint(painter, in);
  return image;
}

QColor At(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

TEST(DashboardPaint, NeedleEndsAtItsTip) {
  struct Case {
    int kmh;
    bool kmhUnit;
    QPoint tip;
  };
  const Case cases[] = {
      {0, true, QPoint(431, 558)},
      {57, false, NeedleMph[10]},
      {120, true, NeedleKmh[24]},
      {250, true, NeedleKmh.back()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kmh);
    const RecordingInfo info = Steady(c.kmh);
    const EventList events;
    CDashboard dash(info, events);
    dash.speedUnitKmh = c.kmhUnit;
    const QImage before = Render(dash, Playing(1000));
    EXPECT_NE(At(before, c.tip.x(), c.tip.y()), kYellow);  // the dial alone, no needle yet

    dash.UpdateInstruments(1.5);
    const QImage image = Render(dash, Playing(1500));
    EXPECT_EQ(At(image, c.tip.x(), c.tip.y()), kYellow);
    // Half way along, the needle is there too (within a pixel of the ideal line).
    const QPoint mid = (kNeedleCentre + c.tip) / 2;
    bool nearMid = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) nearMid = nearMid || At(image, mid.x() + dx, mid.y() + dy) == kYellow;
    EXPECT_TRUE(nearMid);

    dash.ClearDashboard();
    EXPECT_NE(At(Render(dash, Playing(1500)), c.tip.x(), c.tip.y()), kYellow);
  }
}

TEST(DashboardPaint, GravityGraphWithCursor) {
  const RecordingInfo info = Steady(50);
  const EventList events;
  CDashboard dash(info, events);
  dash.RefreshGraph(Playing(30000));  // x = 30 × 325 / 60 + 73 = 235
  const QImage image = Render(dash, Playing(30000));

  // The cursor runs from y 524 to 620, except where a trace crosses it.
  for (int y = 524; y <= 620; ++y) {
    if (y != 549 && y != 574 && y != 599) {
      EXPECT_EQ(At(image, 235, y), kRed) << y;
    }
  }
  EXPECT_NE(At(image, 235, 522), kRed);
  EXPECT_NE(At(image, 238, 560), kRed);

  // X at 1 g is blue on y 549 across the graph; Y green at 574; Z purple at 599.
  for (int x : {80, 150, 300})
    EXPECT_EQ(At(image, x, 549), kBlue) << x;
  EXPECT_EQ(At(image, 150, 574), QColor(0, 255, 0));
  EXPECT_EQ(At(image, 150, 599), QColor(128, 0, 255));

  // Past the end of the media the cursor is not drawn anew.
  CDashboard late(info, events);
  late.RefreshGraph(Playing(61000));
  const QImage lateImage = Render(late, Playing(61000));
  for (int x = 73; x <= 400; ++x) EXPECT_NE(At(lateImage, x, 610), kRed) << x;
}

TEST(DashboardPaint, SpeedGraphIsCappedAt200) {
  const RecordingInfo info = Steady(250);
  const EventList events;
  CDashboard dash(info, events);
  QSignalSpy changed(&dash, &CDashboard::Changed);
  dash.RefreshGraph(Playing(10000));
  dash.OnSpeedButton();
  EXPECT_EQ(dash.graphMode, 0);
  EXPECT_GE(changed.count(), 2);
  const QImage image = Render(dash, Playing(10000));
  for (int x : {73, 120, 300, 397})
    EXPECT_EQ(At(image, x, 526), kLightCyan) << x;
  EXPECT_NE(At(image, 150, 549), kBlue);  // the gravity traces are gone

  dash.OnGravityButton();
  const QImage back = Render(dash, Playing(10000));
  EXPECT_EQ(At(back, 150, 549), kBlue);
  EXPECT_NE(At(back, 150, 526), kLightCyan);
}

TEST(DashboardPaint, EventMarkersOnTheTimeBar) {
  const RecordingInfo info = Steady(50);
  const QImage marker = Skin::Current().EventMarker().toImage();
  const QColor flag = QColor(marker.pixel(5, 4));  // inside the flag, away from its mark
  ASSERT_EQ(qAlpha(marker.pixel(5, 4)), 255);

  struct Case {
    const char* name;
    std::vector<int> seconds;
    bool hasMedia;
    bool expected;  // a marker at x 244 (second 30 of 60)
  };
  const Case cases[] = {
      {"event at 30 s", {30}, true, true},
      {"no event", {}, true, false},
      {"event off the bar", {0}, true, false},
      {"no media", {30}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventList events;
    for (int s : c.seconds) events.events.push_back({s, 0.1, 0.2, 0.3});
    events.eventCount = c.seconds.empty() ? -1 : static_cast<int>(c.seconds.size());
    CDashboard dash(info, events);
    DashboardInputs in = Playing(5000);
    in.hasMedia = c.hasMedia;
    const QImage image = Render(dash, in);
    EXPECT_EQ(At(image, 244 + 5, kEventMarkerTop + 4) == flag, c.expected);
    // Nothing at the place an event at second 0 would take.
    EXPECT_NE(At(image, 108 + 5, kEventMarkerTop + 4), flag);
  }
}

TEST(DashboardPaint, NoticeOverAMissingRearPicture) {
  const RecordingInfo info = Steady(0);
  const EventList events;
  const CDashboard dash(info, events);
  const QPoint centre = area::kRearVideo.center();
  const QImage english = Skin::Current().ChannelNotice(Skin::Channel::Rear, 1).toImage();
  const QImage korean = Skin::Current().ChannelNotice(Skin::Channel::Rear, 0).toImage();
  // A point where the two notices differ (their captions).
  QPoint probe;
  for (int y = 0; y < english.height() && probe.isNull(); ++y)
    for (int x = 0; x < english.width(); ++x)
      if (english.pixel(x, y) != korean.pixel(x, y)) {
        probe = QPoint(x, y);
        break;
      }
  ASSERT_FALSE(probe.isNull());
  const QPoint at = area::kRearVideo.topLeft() + probe;

  struct Case {
    bool front, rear;
    int language;
    std::optional<QColor> probe;  // none: the canvas shows
  };
  const Case cases[] = {
      {true, false, 1, QColor(english.pixel(probe))},
      {true, false, 2, QColor(english.pixel(probe))},
      {true, false, 0, QColor(korean.pixel(probe))},
      {true, false, 4, QColor(Qt::black)},
      {true, true, 1, std::nullopt},
      {false, true, 1, std::nullopt},
      {false, false, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.front << c.rear << " language " << c.language);
    DashboardInputs in = Playing(0);
    in.frontPresent = c.front;
    in.rearPresent = c.rear;
    in.language = c.language;
    const QImage image = Render(dash, in);
    EXPECT_EQ(At(image, at.x(), at.y()), c.probe.value_or(kCanvas));
    if (c.language == 4) {
      EXPECT_EQ(At(image, centre.x(), centre.y()), QColor(Qt::black));
    }
  }
}

TEST(DashboardLabels, FollowThePlayingPosition) {
  RecordingInfo info = Steady(57);
  info.peakG = 1.25;
  info.samples[12].g = {0.5, 0.25, -0.125};
  EventList events;
  events.events = {{20, 1.5, -0.5, 0.75}};
  events.eventCount = 1;
  CDashboard dash(info, events);
  QSignalSpy changed(&dash, &CDashboard::Changed);

  EXPECT_FALSE(dash.LabelVisible(1188));
  dash.UpdateInstruments(0.0);  // exactly 0.0 s leaves the texts
  EXPECT_EQ(dash.LabelText(1189), "");
  dash.UpdateInstruments(12.4);
  EXPECT_EQ(dash.LabelText(1189), "2024.03.05  07:08:12");
  EXPECT_EQ(dash.LabelText(1190), "1.250");
  EXPECT_EQ(dash.LabelText(1191), FormatCoordinate("3735.1234", true));
  EXPECT_EQ(dash.LabelText(1192), FormatCoordinate("12700.6000", false));
  EXPECT_EQ(dash.LabelText(1186), "");  // the time labels are not the dashboard's

  // The overlay shows the sample's G values, or an event's at its second.
  dash.RefreshGraph(Playing(12400));
  EXPECT_TRUE(dash.LabelVisible(1188));
  EXPECT_EQ(dash.LabelText(1188), "X: 0.500");
  EXPECT_EQ(dash.LabelText(1193), "Y: 0.250");
  EXPECT_EQ(dash.LabelText(1194), "Z: -0.125");
  dash.RefreshGraph(Playing(20900));
  EXPECT_EQ(dash.LabelText(1188), "X: 1.500");
  EXPECT_EQ(dash.LabelText(1194), "Z: 0.750");

  // A click on the graph: columns past 2 step back two (the values are those of the graph drawn).
  // 60 samples over 325 columns: column c shows sample trunc(c × 60 / 325); column 67 has 12.
  dash.ShowGraphColumnValues(69);
  EXPECT_EQ(dash.LabelText(1188), "X: 0.500");
  dash.ShowGraphColumnValues(2);
  EXPECT_EQ(dash.LabelText(1188), "X: 1.000");
  const QString before = dash.LabelText(1188);
  dash.ShowGraphColumnValues(5000);  // no such column: nothing read, nothing changed
  dash.ShowGraphColumnValues(-3);
  EXPECT_EQ(dash.LabelText(1188), before);
  EXPECT_GE(changed.count(), 5);

  dash.ClearDashboard();
  for (int id = 1188; id <= 1194; ++id) EXPECT_EQ(dash.LabelText(id), "") << id;
}

TEST(DashboardLabels, NothingWithoutSamplesOrMedia) {
  const RecordingInfo empty;
  const EventList events;
  CDashboard dash(empty, events);
  dash.UpdateInstruments(3.0);
  dash.RefreshGraph(Playing(3000));
  dash.ShowGraphColumnValues(10);
  dash.OnSpeedButton();
  for (int id = 1188; id <= 1194; ++id) EXPECT_EQ(dash.LabelText(id), "") << id;
  const QImage image = Render(dash, Playing(3000));
  for (int x = 73; x <= 398; ++x) EXPECT_NE(At(image, x, 620), kLightCyan);

  // A length of zero draws neither cursor nor trace; a position before the start draws the trace
  // without a cursor.
  const RecordingInfo info = Steady(50);
  CDashboard zero(info, events);
  zero.RefreshGraph(Playing(0, 0));
  const QImage none = Render(zero, Playing(0, 0));
  CDashboard early(info, events);
  early.RefreshGraph(Playing(-4000));
  const QImage traceOnly = Render(early, Playing(-4000));
  for (int x = 73; x <= 398; ++x) {
    EXPECT_NE(At(none, x, 549), kBlue) << x;
    EXPECT_NE(At(none, x, 560), kRed) << x;
    EXPECT_NE(At(traceOnly, x, 560), kRed) << x;
  }
  EXPECT_EQ(At(traceOnly, 150, 549), kBlue);
}

// A recording made by the camera simulator, read as the viewer reads it, shows its own data.
TEST(DashboardRecording, CameraRecordingDrivesTheInstruments) {
  if (!FfmpegAvailable()) KV_SKIP_OR_FAIL_IN_CI("ffmpeg is not installed");
  test::TempHome home;
  ScriptedPrompts prompts;
  ScopedPrompts scoped(prompts);
  const QDateTime start(QDate(2024, 6, 1), QTime(9, 30, 0), Qt::UTC);
  PairOptions options;
  options.front = QSize(160, 96);
  options.rear = QSize(160, 96);
  options.seconds = 3;
  options.fps = 5;
  options.withRear = false;
  options.driveData = DriveDataSource::Given;
  for (int i = 0; i < 3; ++i) {
    DriveSample s;
    s.stamp = static_cast<uint32_t>(start.toSecsSinceEpoch()) + static_cast<uint32_t>(i);
    s.x = 0.5f * static_cast<float>(i);
    s.z = 1.0f;
    s.latitude = "3728.2000";
    s.longitude = "-12702.4000";
    s.speedTenths = 570u * static_cast<uint32_t>(i);
    options.samples.push_back(s);
  }
  ASSERT_TRUE(WriteRecordingPair(home.Path(), start, options)) << CamSimError().toStdString();

  RecordingInfo info;
  const QString path = QDir(home.Path()).filePath(RecordingFileName(0, start));
  ASSERT_EQ(ReadRecordingInfo(path, true, info, path), 2);
  ASSERT_EQ(info.sampleCount, 3);
  const EventList events;
  CDashboard dash(info, events);
  dash.speedUnitKmh = false;
  dash.UpdateInstruments(1.2);
  EXPECT_EQ(dash.LabelText(1189), "2024.06.01  09:30:01");
  EXPECT_TRUE(dash.LabelText(1192).endsWith('W'));
  const QImage image = Render(dash, Playing(1200, 3000));
  EXPECT_EQ(At(image, NeedleMph[10].x(), NeedleMph[10].y()), kYellow);  // 57 km/h as 35 mph
}

}  // namespace
}  // namespace kv

#include "recording/DashboardGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace kv {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// n samples; `fill` sets each one (G values go through float as the reader stores them).
RecordingInfo MakeInfo(int n, double rate, const std::function<void(int, MetaSample&)>& fill = {}) {
  RecordingInfo info;
  info.sampleCount = n;
  info.sampleRate = rate;
  info.samples.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    if (fill) fill(i, info.samples[static_cast<size_t>(i)]);
  return info;
}

// Distinct G values per sample, so an event can equal exactly one of them.
void DistinctG(int i, MetaSample& s) {
  s.g.x = static_cast<float>(i * 0.001);
  s.g.y = static_cast<float>(-i * 0.002);
  s.g.z = static_cast<float>(1.0 + i * 0.0005);
}

EventList EventsEqualTo(const RecordingInfo& info, std::initializer_list<int> samples) {
  EventList list;
  for (int i : samples) {
    const GSensorSample& g = info.samples[static_cast<size_t>(i)].g;
    list.events.push_back({1000, g.x, g.y, g.z});  // a second no position reaches
  }
  list.eventCount = static_cast<int>(list.events.size());
  return list;
}

int TruncY(double base, double perUnit, double value) {
  return static_cast<int>(std::trunc(base - perUnit * value));
}

TEST(DashboardTexts, Coordinates) {
  const QString deg(QChar(0x00B0));
  struct Case {
    const char* text;
    bool latitude;
    QString expected;
  };
  const Case cases[] = {
      {"3735.1234", true, "37" + deg + "35'  07.40 \"  N"},
      {"-3735.1234", true, "37" + deg + "35'  07.40 \"  S"},
      {"12700.6000", false, "127" + deg + "00'  36.00 \"  E"},
      {"-12700.6000", false, "127" + deg + "00'  36.00 \"  W"},
      {" 12659.9999xyz", false, "126" + deg + "59'  59.99 \"  E"},  // atof stops at the first stray byte
      {"", true, "00" + deg + "00'  00.00 \"  N"},
      // Bytes from a damaged file that are no position read as zero, never as undefined ints.
      {"1e300", true, "00" + deg + "00'  00.00 \"  N"},
      {"-inf", false, "00" + deg + "00'  00.00 \"  E"},
      {"nan", true, "00" + deg + "00'  00.00 \"  N"},
      {"9100.0000", true, "00" + deg + "00'  00.00 \"  N"},  // beyond the pole
      {"9100.0000", false, "91" + deg + "00'  00.00 \"  E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatCoordinate(c.text, c.latitude), c.expected);
  }
}

TEST(DashboardTexts, InfoLabelsFollowTheSample) {
  RecordingInfo info = MakeInfo(3, 1.0, [](int i, MetaSample& s) {
    s.gps = GpsSample{};
    std::strcpy(s.gps.latitude, i == 0 ? "3735.1234" : "-3735.1234");
    std::strcpy(s.gps.longitude, "12700.6000");
    s.gps.year = 2024;
    s.gps.month = 3;
    s.gps.day = 5 + i;
    s.gps.hour = 7;
    s.gps.minute = 8;
    s.gps.second = 9;
  });
  info.peakG = 1.3;

  // Exactly 0.0 s keeps the labels; a millisecond later sample 0 shows.
  EXPECT_FALSE(InfoLabelTexts(info, 0.0));
  const std::optional<InfoTexts> first = InfoLabelTexts(info, 0.001);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->dateTime, "2024.03.05  07:08:09");
  EXPECT_EQ(first->peakG, "1.300");
  EXPECT_EQ(first->latitude, FormatCoordinate("3735.1234", true));
  EXPECT_EQ(first->longitude, FormatCoordinate("12700.6000", false));

  // Past the end the last sample stays.
  const std::optional<InfoTexts> late = InfoLabelTexts(info, 99.0);
  ASSERT_TRUE(late);
  EXPECT_EQ(late->dateTime, "2024.03.07  07:08:09");
  EXPECT_TRUE(late->latitude.endsWith('S'));

  EXPECT_FALSE(InfoLabelTexts(MakeInfo(0, 0.0), 1.0));
  RecordingInfo hollow = MakeInfo(0, 1.0);
  hollow.sampleCount = 5;  // a count without an array is no sample
  EXPECT_FALSE(InfoLabelTexts(hollow, 1.0));
}

TEST(DashboardTexts, GLabels) {
  const std::array<QString, 3> t = GLabelTexts({0.1234, -0.5, 1.0});
  EXPECT_EQ(t[0], "X: 0.123");
  EXPECT_EQ(t[1], "Y: -0.500");
  EXPECT_EQ(t[2], "Z: 1.000");
}

TEST(DashboardTexts, EveryLabelIsLegible) {
  for (int id = 1188; id <= 1194; ++id) {
    const DashLabelColours c = DashLabelColour(id);
    EXPECT_GE(ContrastRatio(c.text, c.background), 4.5) << id;
  }
  // The G labels keep the hue of their traces: blue, green, violet.
  EXPECT_GT(qBlue(DashLabelColour(1188).text), qRed(DashLabelColour(1188).text));
  EXPECT_GT(qGreen(DashLabelColour(1193).text), qRed(DashLabelColour(1193).text));
  EXPECT_GT(qBlue(DashLabelColour(1194).text), qGreen(DashLabelColour(1194).text));
  EXPECT_NEAR(ContrastRatio(qRgb(0, 0, 0), qRgb(255, 255, 255)), 21.0, 1e-9);
}

TEST(Speedometer, ReadoutAndNeedle) {
  struct Case {
    int kmh;
    bool kmhUnit;
    int shown;
    const char* text;
    QPoint tip;
  };
  const Case cases[] = {
      {0, true, 0, "  0", QPoint(431, 558)},
      {9, true, 9, "  9", NeedleKmh[1]},
      {10, true, 10, " 10", NeedleKmh[2]},
      {99, true, 99, " 99", NeedleKmh[19]},
      {100, true, 100, "100", NeedleKmh[20]},
      {194, true, 194, "194", NeedleKmh[38]},
      {195, true, 195, "195", NeedleKmh[39]},
      {250, true, 250, "250", NeedleKmh.back()},  // past the dial: last mark
      {57, false, 35, " 35", NeedleMph[10]},      // 35.4 mph, 35 / 3.3 = 10.6
      {16, false, 9, "  9", NeedleMph[2]},        // 9.94 mph is 9
      {400, false, 248, "248", NeedleMph.back()},
      {-20, true, -20, "  -20", NeedleKmh[0]},  // a damaged speed never reads before the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kmh);
    const SpeedText r = SpeedReadout(c.kmh, c.kmhUnit);
    EXPECT_EQ(r.value, c.shown);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(NeedleTip(c.kmh, c.kmhUnit), c.tip);
  }
}

TEST(StripGraph, CursorX) {
  struct Case {
    double len, pos;
    std::optional<int> x;
  };
  const Case cases[] = {
      {60, 0, 73},
      {60, 30, 235},            // 162.5 + 73
      {60, 60, 398},            // the end of the media is the last column
      {60, 60.1, 398},          // 398.54
      {60, 60.2, std::nullopt}, // 399.08: right of the graph
      {60, -0.5, std::nullopt},
      {0, 5, std::nullopt},
      {-60, 5, std::nullopt},
      {kNaN, 5, std::nullopt},
      {60, kNaN, std::nullopt},
      {1e-300, 1e300, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.len << " " << c.pos);
    EXPECT_EQ(GraphCursorX(c.len, c.pos), c.x);
  }
}

TEST(StripGraph, GravityColumnsStepThroughTheSamples) {
  // 10 samples a second over 325 s: 3250 samples, ten per column.
  const RecordingInfo info = MakeInfo(3250, 10.0, DistinctG);
  EXPECT_DOUBLE_EQ(SamplesPerColumn(info.sampleRate, 325), 10.0);
  EXPECT_DOUBLE_EQ(SamplesPerColumn(50, 65), 10.0);

  const GravityTraces t = GravityGraph(info, EventList{}, 325);
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    const Polyline& line = t.axes[static_cast<size_t>(axis)];
    ASSERT_EQ(line.size(), 326u);  // the start, then one point per column
    const auto value = [&](int sample) {
      const GSensorSample& g = info.samples[static_cast<size_t>(sample)].g;
      return axis == 0 ? g.x : axis == 1 ? g.y : g.z;
    };
    const auto& columns = axis == 0 ? t.columns.x : axis == 1 ? t.columns.y : t.columns.z;
    EXPECT_EQ(line[0], QPoint(73, TruncY(574, 25, value(0))));
    for (int c : {0, 1, 100, 324}) {
      EXPECT_EQ(line[static_cast<size_t>(c) + 1], QPoint(74 + c, TruncY(574, 25, value(10 * c)))) << c;
      EXPECT_EQ(columns[static_cast<size_t>(c)], value(10 * c)) << c;
    }
  }
  // 25 px per g around y 574.
  const RecordingInfo levels = MakeInfo(2, 1.0, [](int, MetaSample& s) { s.g = {1.0, -2.0, 0.0}; });
  const GravityTraces l = GravityGraph(levels, EventList{}, 1);
  EXPECT_EQ(l.axes[0][0].y(), 549);
  EXPECT_EQ(l.axes[1][0].y(), 624);
  EXPECT_EQ(l.axes[2][0].y(), 574);
}

TEST(StripGraph, GravityLookAheadKeepsEventsVisible) {
  const RecordingInfo info = MakeInfo(3250, 10.0, DistinctG);
  struct Case {
    std::initializer_list<int> eventSamples;
    int column, shown;
  };
  const Case cases[] = {
      {{57}, 5, 57},           // sample 7 of column 5 (samples 50…)
      {{60}, 5, 60},           // the 11th sample looked at is the next column's first
      {{60}, 6, 60},           // which that column still shows
      {{61}, 5, 50},           // one further is out of reach
      {{58, 53}, 5, 53},       // the first match in the column wins, not the first event
      {{3000}, 100, 1000},     // an event elsewhere changes nothing here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column);
    const GravityTraces t = GravityGraph(info, EventsEqualTo(info, c.eventSamples), 325);
    const GSensorSample& g = info.samples[static_cast<size_t>(c.shown)].g;
    const auto col = static_cast<size_t>(c.column);
    EXPECT_EQ(t.columns.x[col], g.x);
    EXPECT_EQ(t.columns.y[col], g.y);
    EXPECT_EQ(t.columns.z[col], g.z);
    EXPECT_EQ(t.axes[1][col + 1], QPoint(74 + c.column, TruncY(574, 25, g.y)));
  }
}

TEST(StripGraph, GravityNeverReachesTheLastSample) {
  // 30 samples, ten per column: columns at 0, 10 and 20; the third looks at 20…28 only.
  const RecordingInfo info = MakeInfo(30, 10.0, DistinctG);
  const GravityTraces last = GravityGraph(info, EventsEqualTo(info, {29}), 325);
  ASSERT_EQ(last.axes[0].size(), 4u);
  EXPECT_EQ(last.columns.x[2], info.samples[20].g.x);
  const GravityTraces nearLast = GravityGraph(info, EventsEqualTo(info, {28}), 325);
  EXPECT_EQ(nearLast.columns.x[2], info.samples[28].g.x);
}

TEST(StripGraph, GravityDegenerateInputs) {
  struct Case {
    const char* name;
    int count, arrayed;
    double rate, len;
    size_t points;  // per axis
  };
  const Case cases[] = {
      {"no samples", 0, 0, 0.0, 60, 0},
      {"zero length", 100, 100, 10.0, 0, 0},
      {"negative length", 100, 100, 10.0, -3, 0},
      {"NaN length", 100, 100, 10.0, kNaN, 0},
      {"NaN rate", 100, 100, kNaN, 60, 0},
      {"rate 0: every column shows sample 0", 5, 5, 0.0, 60, 326},
      {"one sample: only the start", 1, 1, 1.0, 60, 1},
      {"a rate beyond reason ends at once", 100, 100, 1e300, 60, 2},
      {"count beyond the array", 9000, 3, 10.0, 60, 3},  // columns at samples 0 and 1 only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingInfo info = MakeInfo(c.arrayed, c.rate, DistinctG);
    info.sampleCount = c.count;
    const GravityTraces t = GravityGraph(info, EventList{}, c.len);
    for (const Polyline& line : t.axes) EXPECT_EQ(line.size(), c.points);
  }
  // Rate 0 is a flat line at sample 0.
  const RecordingInfo flat = MakeInfo(5, 0.0, DistinctG);
  const GravityTraces flatTraces = GravityGraph(flat, EventList{}, 60);
  for (const QPoint& p : flatTraces.axes[2]) EXPECT_EQ(p.y(), TruncY(574, 25, 1.0));
}

TEST(StripGraph, SpeedTrace) {
  // 0.47 px per km/h up from 620, capped at 200 km/h.
  struct Level {
    int kmh, y;
  };
  for (const Level l : {Level{0, 620}, Level{100, 573}, Level{200, 526}, Level{250, 526}}) {
    SCOPED_TRACE(l.kmh);
    const RecordingInfo info = MakeInfo(10, 1.0, [&](int, MetaSample& s) { s.gps.speed = l.kmh; });
    const Polyline line = SpeedGraph(info, 10);
    ASSERT_FALSE(line.empty());
    for (const QPoint& p : line) EXPECT_EQ(p.y(), l.y);
  }

  // One sample per column for 100 samples: columns 0…99, each at its sample's speed.
  const RecordingInfo ramp = MakeInfo(100, 10.0, [](int i, MetaSample& s) { s.gps.speed = i; });
  const Polyline line = SpeedGraph(ramp, 32.5);
  ASSERT_EQ(line.size(), 100u);
  EXPECT_EQ(line.front(), QPoint(73, 620));
  EXPECT_EQ(line[50], QPoint(123, TruncY(620, 0.47, 50)));
  EXPECT_EQ(line.back(), QPoint(172, TruncY(620, 0.47, 99)));

  // Under one second, without samples, or with a rate of 0 nothing goes wrong.
  EXPECT_TRUE(SpeedGraph(ramp, 0.999).empty());
  EXPECT_TRUE(SpeedGraph(ramp, 0.0).empty());
  EXPECT_TRUE(SpeedGraph(ramp, kNaN).empty());
  EXPECT_FALSE(SpeedGraph(ramp, 1.0).empty());
  EXPECT_TRUE(SpeedGraph(MakeInfo(0, 0.0), 60).empty());
  EXPECT_EQ(SpeedGraph(MakeInfo(3, 0.0), 60).size(), 325u);
}

TEST(StripGraph, OverlayGValues) {
  const RecordingInfo info = MakeInfo(20, 2.0, DistinctG);
  EventList events;
  events.events = {{4, 9.0, 8.0, 7.0}};
  events.eventCount = 1;
  struct Case {
    double pos;
    std::optional<int> sample;  // -1: the event's values
  };
  const Case cases[] = {
      {0.0, 0}, {3.9, 7}, {4.0, -1}, {4.9, -1}, {5.0, 10}, {9.99, 19}, {10.0, std::nullopt},
      {-0.2, std::nullopt}, {kNaN, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    const std::optional<GSensorSample> g = OverlayGValues(info, events, c.pos);
    ASSERT_EQ(g.has_value(), c.sample.has_value());
    if (!g) continue;
    if (*c.sample < 0) {
      EXPECT_EQ(g->x, 9.0);
      EXPECT_EQ(g->z, 7.0);
    } else {
      EXPECT_EQ(g->x, info.samples[static_cast<size_t>(*c.sample)].g.x);
    }
  }
  EXPECT_FALSE(OverlayGValues(MakeInfo(0, 0.0), events, 4.0));
}

TEST(TimeBar, EventMarkers) {
  // 272 s of media: one pixel per second from x 108, so the bar's limits are seconds 10 and 282.
  struct Case {
    int second;
    qint64 lengthMs;
    std::optional<int> x;
  };
  const Case cases[] = {
      {10, 272000, 118},
      {9, 272000, std::nullopt},
      {282, 272000, 390},
      {283, 272000, std::nullopt},
      {30, 60000, 244},   // 136 + 108
      {3, 60000, 121},    // 13.6 + 108
      {0, 60000, std::nullopt},
      {-5, 60000, std::nullopt},
      {5, 0, std::nullopt},
      {5, -1000, std::nullopt},
      {0, 500, std::nullopt},  // under a second of media divides by a fraction, not by zero
      {1, 1000000000000, std::nullopt},
      {2147483647, 1000, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.second << " s of " << c.lengthMs << " ms");
    EXPECT_EQ(EventMarkerX(c.second, c.lengthMs), c.x);
  }
}

TEST(GraphWindow, GravityColumns) {
  // 60 s with 60 samples: 660 columns from x 71 to 730, each sample over 11 of them.
  const RecordingInfo info = MakeInfo(60, 1.0, [](int i, MetaSample& s) {
    s.g = {i % 2 ? 1.0 : -0.5, 0.25 * (i % 3), 0.0};
  });
  const std::array<Polyline, 3> axes = GraphWindowGravity(info, 60000);
  for (const Polyline& line : axes) {
    ASSERT_EQ(line.size(), 661u);
    EXPECT_EQ(line[1].x(), 71);
    EXPECT_EQ(line.back().x(), 730);
  }
  EXPECT_EQ(axes[0][0], QPoint(71, 146));   // 126 + 20.5
  EXPECT_EQ(axes[0][11], QPoint(81, 146));  // column 10: still sample 0
  EXPECT_EQ(axes[0][12], QPoint(82, 85));   // column 11: sample 1, 1 g
  EXPECT_EQ(axes[1][23].y(), TruncY(126, 41, 0.5));
  // 60.9 s is still 60 whole seconds.
  EXPECT_EQ(GraphWindowGravity(info, 60999)[0].size(), 661u);

  // Rate 0: every column shows sample 0.
  RecordingInfo still = info;
  still.sampleRate = 0.0;
  const Polyline flat = GraphWindowGravity(still, 60000)[0];
  ASSERT_EQ(flat.size(), 661u);
  for (const QPoint& p : flat) EXPECT_EQ(p.y(), 146);

  EXPECT_TRUE(GraphWindowGravity(info, 999)[0].empty());
  EXPECT_TRUE(GraphWindowGravity(info, -5000)[0].empty());
  EXPECT_TRUE(GraphWindowGravity(MakeInfo(0, 0.0), 60000)[0].empty());
  // A length beyond reason still ends at the window's edge.
  const Polyline huge = GraphWindowGravity(still, std::numeric_limits<qint64>::max())[0];
  EXPECT_LE(huge.back().x(), kGraphWindowWidth);
}

TEST(GraphWindow, SpeedIsNeitherCappedNorConverted) {
  const RecordingInfo info = MakeInfo(3, 1.0, [](int i, MetaSample& s) { s.gps.speed = i == 1 ? 250 : 100; });
  const Polyline line = GraphWindowSpeed(info, 3000);
  ASSERT_EQ(line.size(), 34u);
  EXPECT_EQ(line[0], QPoint(71, TruncY(206, 0.82, 100)));
  EXPECT_EQ(line[12], QPoint(82, 1));  // 250 km/h
  EXPECT_TRUE(GraphWindowSpeed(info, 500).empty());
}

}  // namespace
}  // namespace kv

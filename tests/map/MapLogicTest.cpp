/*
 * Checks the map window's logic without a browser page: building calls into page script and
 * reading their results, choosing page paths and URLs, formatting position ticks, route points and
 * trip texts, fitting a capture onto a print page, reading driver data from a card, and reverse
 * geocoding. Pure helpers are checked against tables of worked inputs and outputs. The geocoder
 * tests share a fixture that points the settings at a local HTTP server. Request targets, user
 * agents, rate limiting, caching and timeouts can then be seen through the server's records and a
 * signal spy on AddressFound.
 */
#include "map/MapPages.h"
#include "map/ReverseGeocoder.h"
#include "map/RouteTrace.h"
#include "map/ScriptCall.h"
#include "platform/DataRoot.h"
#include "platform/TextCodec.h"
#include "settings/BIniFile.h"
#include "settings/ViewerSettings.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

// Readable failures.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

#include <cstring>

namespace kv {
namespace {

using test::LocalHttpServer;
using test::TempHome;
using test::WaitFor;

// Builds a log record dated 2024-03-05 08:15 with the given second, holding the coordinate texts
// in degrees-and-minutes form, so "3735.1234" stands for 37 degrees 35.1234 minutes.
DrivingLogRecord Record(const char* latitude, const char* longitude, int second = 0) {
  DrivingLogRecord r;
  r.year = 2024;
  r.month = 3;
  r.day = 5;
  r.hour = 8;
  r.minute = 15;
  r.second = second;
  std::strncpy(r.latitude, latitude, 12);
  std::strncpy(r.longitude, longitude, 12);
  return r;
}

// ---- page calls ----

TEST(ScriptCall, OnlyPlainIdentifiersNameAFunction) {
  // The accepted names start with a letter, '$' or '_'. The refused ones cover an empty name, a
  // leading digit, a dot, a call, a space, a statement separator and a quote.
  for (const char* good : {"clear_overlay", "OpenInfo", "$x", "_a1"}) EXPECT_TRUE(BuildScriptCall(good, {})) << good;
  for (const char* bad : {"", "1abc", "a.b", "a(1)", "a b", "f;alert(1)", "x\"]"})
    EXPECT_FALSE(BuildScriptCall(bad, {})) << bad;
}

TEST(ScriptCall, ArgumentsAreJsonLiteralsNeverScript) {
  // One argument holds both kinds of quote, a backslash, a newline, closing and opening script
  // tags and a line separator, and it is followed by an empty second argument.
  const QString nasty = QStringLiteral("a\"b'c\\d\n</script><script>x()</script>\u2028");
  const std::optional<QString> script = BuildScriptCall(QStringLiteral("f"), {nasty, QString()});
  ASSERT_TRUE(script);
  // The argument list is exactly the JSON array of the texts.
  EXPECT_TRUE(script->contains(QStringLiteral(R"(["a\"b'c\\d\n</script><script>x()</script>)"))) << script->toStdString();
  // The newline must arrive escaped as \n, so the produced script holds no raw line break.
  EXPECT_FALSE(script->contains(u'\n'));
}

TEST(ScriptCall, ResultShapes) {
  struct Case {
    QVariant value;
    ScriptOutcome outcome;
  };
  // Only a map with ok true counts as done, and ok false with missing set means the function is
  // absent. The other shapes here, including no value at all and a bare boolean, count as thrown.
  const Case cases[] = {
      {QVariantMap{{"ok", true}, {"result", 7}}, ScriptOutcome::Done},
      {QVariantMap{{"ok", false}, {"missing", true}}, ScriptOutcome::Missing},
      {QVariantMap{{"ok", false}}, ScriptOutcome::Threw},
      {QVariant(), ScriptOutcome::Threw},
      {QVariant(true), ScriptOutcome::Threw},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseScriptCallResult(c.value).outcome, c.outcome) << c.value.typeName();
  EXPECT_EQ(ParseScriptCallResult(QVariantMap{{"ok", true}, {"result", 7}}).result.toInt(), 7);
  // The error text is the fixed heading, a line break, then the message unchanged.
  EXPECT_EQ(JsCallErrorText(QStringLiteral("Cannot GetScript")), QStringLiteral("JSCall Error:\nCannot GetScript"));
}

// ---- pages and position ticks ----

TEST(MapPages, PagePathsByWindowAndLanguage) {
  struct Case {
    MapPageKind kind;
    int language;
    const char* path;
  };
  // Each window kind has its own width and height in the query, and the centre coordinates depend
  // on the language. A language number outside the listed ones, 9 here, gets the same page as 0.
  const Case cases[] = {
      {MapPageKind::Map, 0, "map/googlemap.html?lat=37.47030&lon=127.04198&width=535&height=520"},
      {MapPageKind::Map, 1, "map/googlemap_eng.html?lat=38.89530800&lon=-77.03270000&width=535&height=520"},
      {MapPageKind::Map, 4, "map/googlemap_russia.html?lat=55.74875800&lon=37.61993400&width=535&height=520"},
      {MapPageKind::Map, 6, "map/googlemap_portugal.html?lat=38.70697100&lon=-9.13576500&width=535&height=520"},
      {MapPageKind::Route, 1, "map/googlemap_eng.html?lat=38.89530800&lon=-77.03270000&width=588&height=642"},
      {MapPageKind::Route, 3, "map/googlemap_china.html?lat=39.90025500&lon=116.41113300&width=588&height=630"},
      {MapPageKind::Route, 6, "map/googlemap_portugal.html?lat=38.70587400&lon=-9.13787800&width=588&height=630"},
      {MapPageKind::Map, 9, "map/googlemap.html?lat=37.47030&lon=127.04198&width=535&height=520"},
  };
  for (const Case& c : cases) EXPECT_EQ(MapPagePath(c.kind, c.language), QLatin1String(c.path));
}

TEST(MapPages, BundledPagesUnlessABaseIsSet) {
  TempHome home;
  EXPECT_TRUE(QFileInfo::exists(MapPagesRoot() + QStringLiteral("/map/googlemap_russia.html")));
  EXPECT_TRUE(MapBaseUrl().startsWith(QStringLiteral("file:///")));
  // Once a base URL is written to the settings, MapPageUrl is that base joined to the same
  // relative path that MapPagePath returns.
  CBIniFile(SettingsFilePath()).WriteString(kServicesSection, service::kMapBaseUrl, QStringLiteral("http://maps.example"));
  EXPECT_EQ(MapPageUrl(MapPageKind::Map, 0),
            QStringLiteral("http://maps.example/map/googlemap.html?lat=37.47030&lon=127.04198&width=535&height=520"));
}

TEST(MapPages, PositionTickArguments) {
  // Longitude goes first, then latitude, each with ten decimals.
  EXPECT_EQ(PositionCallArgs(37.585390, 127.041982), (QStringList{"127.0419820000", "37.5853900000"}));
  EXPECT_EQ(PositionCallArgs(-33.5, -70.25), (QStringList{"-70.2500000000", "-33.5000000000"}));
  // A zero in either coordinate, or a NaN, counts as no fix, and no arguments are produced.
  for (const auto& [lat, lon] : {std::pair{37.5, 0.0}, {0.0, 127.0}, {0.0, 0.0}, {qQNaN(), 127.0}})
    EXPECT_FALSE(PositionCallArgs(lat, lon)) << lat << " " << lon;
  EXPECT_EQ(PositionFunction(0), QStringLiteral("on_set_point"));
  EXPECT_EQ(PositionFunction(1), QStringLiteral("on_set_route"));
}

TEST(MapPages, CaptureNameAndPrintPlacement) {
  // The capture name is the time stamp as yyyyMMdd_HHmmss with a .bmp ending.
  EXPECT_EQ(CaptureFileName(QDateTime(QDate(2024, 3, 5), QTime(8, 15, 2))), QStringLiteral("20240305_081502.bmp"));

  struct Case {
    QSize page, picture;
    QRect placed;
  };
  // The scale is the smaller of page width over picture width and page height over picture height.
  // For 4960x7016 that is 4960/535 ≈ 9.27, giving a height of 520·9.27 ≈ 4821. For 7016x4960 it is
  // 4960/520 ≈ 9.54, giving a width of about 5103 and x = (7016 − 5103)/2 ≈ 956.
  const Case cases[] = {
      // Tall page: full width at the top.
      {{4960, 7016}, {535, 520}, {0, 0, 4960, 4821}},
      // Wide page: full height, centred across.
      {{7016, 4960}, {535, 520}, {956, 0, 5103, 4960}},
      // A page smaller than the picture still gets all of it (whole-number ratios would give 0).
      {{400, 300}, {535, 520}, {45, 0, 309, 300}},
      // A ratio just under 2 is not cut down to 1.
      {{1000, 2000}, {535, 520}, {0, 0, 1000, 972}},
      {{0, 100}, {535, 520}, {}},
      {{100, 100}, {0, 520}, {}},
  };
  for (const Case& c : cases) {
    const QRect r = FitPictureOnPage(c.page, c.picture);
    if (c.placed.isNull()) {
      EXPECT_TRUE(r.isNull());
      continue;
    }
    EXPECT_EQ(r.x(), c.placed.x()) << c.page.width() << "x" << c.page.height();
    EXPECT_EQ(r.y(), 0);
    // Each size may be off by one pixel of rounding, but one side must fill the page exactly.
    EXPECT_NEAR(r.width(), c.placed.width(), 1);
    EXPECT_NEAR(r.height(), c.placed.height(), 1);
    EXPECT_TRUE(r.width() == c.page.width() || r.height() == c.page.height());
  }
}

// ---- route tracing ----

TEST(RouteTrace, TraceFieldsOfARecord) {
  // 35.1234 minutes is 0.58539 degrees, so the latitude is 37.58539, and the longitude is 127 +
  // 2.5189/60 ≈ 127.04198.
  const DrivingLogRecord r = Record("3735.1234", "12702.5189", 7);
  // The fields are the index, longitude and latitude with five decimals, the dotted date, the
  // time, then the two flags as 1 or 0.
  EXPECT_EQ(TraceFields(12, r, true, false),
            (QStringList{"12", "127.04198", "37.58539", "2024.03.05", "08:15:07", "1", "0"}));
}

TEST(RouteTrace, RoutePointsSkipMissingFixesAndRepeats) {
  // Record 1 repeats record 0, record 2 has a zero latitude and record 3 a zero longitude, so only
  // records 0, 4 and 5 give points. Record 5 is kept because it differs from record 4, the point
  // before it.
  const std::vector<DrivingLogRecord> records = {
      Record("3735.1234", "12702.5189"), Record("3735.1234", "12702.5189"), Record("0000.0000", "12702.0000"),
      Record("3735.2000", "0"),          Record("3735.3000", "12702.6000"), Record("3735.1234", "12702.5189"),
  };
  TripSummary trip;
  trip.first = 0;
  trip.last = 5;
  // Points come as latitude, longitude pairs with four decimals; for record 4 that is 37 + 35.3/60
  // ≈ 37.5883 and 127 + 2.6/60 ≈ 127.0433.
  EXPECT_EQ(RoutePointArgs(records, trip),
            (QStringList{"37.5854", "127.0420", "37.5883", "127.0433", "37.5854", "127.0420"}));
  trip.last = 99;  // past the records: stops at the end
  EXPECT_EQ(RoutePointArgs(records, trip).size(), 6);

  // Records with no fix at all give an empty list, not a failure.
  const std::vector<DrivingLogRecord> noFix(3, Record("0", "0"));
  trip.last = 2;
  EXPECT_TRUE(RoutePointArgs(noFix, trip).isEmpty());
}

TEST(RouteTrace, CursorWalksByStepAndSeeksByPercent) {
  TraceCursor c;
  c.first = 100;
  c.last = 109;
  c.current = c.first;
  c.step = 4;
  std::vector<int> offsets;
  // Walks the way a caller would: note the offset, stop once the last record is reached, otherwise
  // advance.
  while (true) {
    offsets.push_back(c.current - c.first);
    if (c.current >= c.last) break;
    c.Advance();
  }
  // 8 + 4 = 12 would pass the last offset, 9, so the final step lands on the last record instead
  // of skipping it.
  EXPECT_EQ(offsets, (std::vector<int>{0, 4, 8, 9}));

  TraceCursor s;
  s.first = 50;
  s.last = 70;  // 21 records
  // 50 percent of the span 50..70 is 50 + 20·50/100 = 60, and Progress maps that back to 50.
  ASSERT_TRUE(s.SeekPercent(50));
  EXPECT_EQ(s.current, 60);
  EXPECT_EQ(s.Progress(), 50);
  ASSERT_TRUE(s.SeekPercent(100));
  EXPECT_EQ(s.current, 70);
  EXPECT_FALSE(s.SeekPercent(110));  // past the end: the caller stops
}

TEST(RouteTrace, TripTextsInKilometresOrMiles) {
  TripSummary t;
  t.distanceKm = 10.0;
  // 3723 seconds is 1 hour, 2 minutes and 3 seconds.
  t.drivingSeconds = 3723;
  t.stoppedSeconds = 50;
  t.averageKmh = 40.0;
  t.maximumKmh = 100.0;
  const TripTexts km = FormatTripTexts(t, 0);
  EXPECT_EQ(km.distance, QStringLiteral("10.0"));
  EXPECT_EQ(km.drivingTime, QStringLiteral("01:02:03"));
  EXPECT_EQ(km.stoppedTime, QStringLiteral("00:00:50"));
  EXPECT_EQ(km.averageSpeed, QStringLiteral("40.0"));
  const TripTexts miles = FormatTripTexts(t, 1);
  // Miles use about 0.6214 per km: 10 km gives 6.2, 40 km/h gives 24.9 and 100 km/h gives 62.1.
  EXPECT_EQ(miles.distance, QStringLiteral("6.2"));
  EXPECT_EQ(miles.averageSpeed, QStringLiteral("24.9"));
  EXPECT_EQ(miles.maximumSpeed, QStringLiteral("62.1"));
  // With no average recorded, the text is 0.0 rather than empty.
  t.averageKmh.reset();
  EXPECT_EQ(FormatTripTexts(t, 0).averageSpeed, QStringLiteral("0.0"));
  EXPECT_EQ(UnitLabels(1), (std::array<QString, 3>{"mile", "mile/h", "mile/h"}));
  EXPECT_EQ(UnitLabels(0), (std::array<QString, 3>{"km", "km/h", "km/h"}));
}

TEST(RouteTrace, DriverAndCarFromTheCardInItsCodePage) {
  TempHome home;
  // The setup file is written in the local ANSI code page, so ReadCardUser has to decode it back
  // to the same Unicode text.
  const QByteArray ini = "[USER_SETUP]\r\nDRIVER=" + ToAnsi(u"홍길동") + "\r\nCAR_NO=" + ToAnsi(u"12가3456") + "\r\n";
  home.Write(QStringLiteral("card/Setup/setup.ini"), ini);
  // Maps drive letter E to the temporary card directory for as long as this object lives.
  test::DrivesOverride drives(QStringLiteral("E=") + home.File(QStringLiteral("card")));
  const CardUser user = ReadCardUser('E');
  EXPECT_EQ(user.driver, QStringLiteral("홍길동"));
  EXPECT_EQ(user.carNumber, QStringLiteral("12가3456"));
  // Drive 0 and a letter with no card mapped both give empty fields.
  EXPECT_TRUE(ReadCardUser(0).driver.isEmpty());
  EXPECT_TRUE(ReadCardUser('G').driver.isEmpty());
}

// ---- addresses ----

constexpr char kGeocodeLocation[] =
    "<?xml version=\"1.0\"?><ResultSet><location><country>Korea</country><state>Seoul</state>"
    "<county>Gangnam-gu</county><town>Gaepo-dong</town></location></ResultSet>";
constexpr char kGeocodeError[] = "<?xml version=\"1.0\"?><ResultSet><ErrorMesg>no result</ErrorMesg></ResultSet>";
constexpr char kNominatim[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><reversegeocode><result>x</result><addressparts>"
    "<road>Gaepo-ro</road><suburb>Gaepo-dong</suburb><city>Seoul</city><state>Seoul</state>"
    "<country>South Korea</country></addressparts></reversegeocode>";

TEST(Geocode, RequestsAndAnswersOfBothServices) {
  // The app id holds & and =, which checks that it is percent-encoded and decodes back intact.
  // Coordinates go out with six decimals, so 127.0412345 rounds to 127.041235.
  const QUrl own = GeocodeRequestUrl(QStringLiteral("http://geo.example"), QStringLiteral("a&b=c"), 37.5, 127.0412345);
  EXPECT_EQ(own.path(), QStringLiteral("/service/rgc.php"));
  const QUrlQuery q(own);
  EXPECT_EQ(q.queryItemValue(QStringLiteral("appid"), QUrl::FullyDecoded), QStringLiteral("a&b=c"));
  EXPECT_EQ(q.queryItemValue(QStringLiteral("latitude")), QStringLiteral("37.500000"));
  EXPECT_EQ(q.queryItemValue(QStringLiteral("longitude")), QStringLiteral("127.041235"));
  EXPECT_EQ(q.queryItemValue(QStringLiteral("output")), QStringLiteral("xml"));

  // line1 joins country and state, and line2 joins county and town, each pair with one blank
  // between.
  const std::optional<AddressLines> a = ParseGeocodeAnswer(kGeocodeLocation);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->line1, QStringLiteral("Korea Seoul"));
  EXPECT_EQ(a->line2, QStringLiteral("Gangnam-gu Gaepo-dong"));
  // An error answer and text that is not XML both give no address.
  EXPECT_FALSE(ParseGeocodeAnswer(kGeocodeError));
  EXPECT_FALSE(ParseGeocodeAnswer("not xml at all"));

  // The base ends in a slash, yet the path is a single /reverse.
  const QUrl nominatim = NominatimRequestUrl(QStringLiteral("http://osm.example/"), 37.5, 127.0);
  EXPECT_EQ(nominatim.path(), QStringLiteral("/reverse"));
  EXPECT_EQ(QUrlQuery(nominatim).queryItemValue(QStringLiteral("format")), QStringLiteral("xml"));
  // From these parts, line1 is country and state and line2 is city and suburb; the road is in
  // neither.
  const std::optional<AddressLines> n = ParseNominatimAnswer(kNominatim);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->line1, QStringLiteral("South Korea Seoul"));
  EXPECT_EQ(n->line2, QStringLiteral("Seoul Gaepo-dong"));
  EXPECT_FALSE(ParseNominatimAnswer("<reversegeocode><error>Unable to geocode</error></reversegeocode>"));
}

// Answers are outside input: a DTD (whose entities can make a small answer gigabytes of text, or
// pull in a local file) is refused outright, and an overlong part is cut.
TEST(Geocode, HostileAnswersAreRefusedOrCut) {
  // The country holds an entity reference that only a DTD could define.
  const QByteArray parts = "<addressparts><city>Seoul</city><country>&a;</country></addressparts>";
  const struct {
    const char* what;
    QByteArray xml;
  } refused[] = {
      {"entity expansion",
       "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
       "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><reversegeocode>" +
           parts + "</reversegeocode>"},
      {"external entity", "<!DOCTYPE r [<!ENTITY a SYSTEM \"file:///etc/passwd\">]><reversegeocode>" + parts +
                              "</reversegeocode>"},
      {"a DTD and nothing in it",
       "<!DOCTYPE reversegeocode><reversegeocode><addressparts><city>Seoul</city></addressparts></reversegeocode>"},
  };
  // Each refused answer is also renamed into the own service's element names, so both parsers are
  // held to the same rule.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ParseNominatimAnswer(c.xml));
    QByteArray own = c.xml;
    own.replace("reversegeocode", "ResultSet").replace("addressparts", "location");
    EXPECT_FALSE(ParseGeocodeAnswer(own));
  }
  // One part of 50000 characters still yields an address, cut to at most 200 characters.
  const QByteArray longName(50000, 'x');
  const std::optional<AddressLines> cut = ParseNominatimAnswer(
      "<reversegeocode><addressparts><country>" + longName + "</country></addressparts></reversegeocode>");
  ASSERT_TRUE(cut);
  EXPECT_LE(cut->line1.trimmed().size(), 200);
  EXPECT_TRUE(cut->line1.startsWith(QStringLiteral("xxx")));
  // More text than any address in one answer: not an address at all.
  QByteArray many = "<reversegeocode><addressparts>";
  // Seven parts of 20000 characters each, 140000 in all, get the whole answer refused rather than
  // cut.
  for (const char* part : {"country", "state", "county", "city", "town", "village", "suburb"})
    many += "<" + QByteArray(part) + ">" + QByteArray(20000, 'y') + "</" + QByteArray(part) + ">";
  EXPECT_FALSE(ParseNominatimAnswer(many + "</addressparts></reversegeocode>"));
}

// Each line is its two parts with the blank between them, also when a part is missing.
TEST(Geocode, LinesKeepTheirBlankWhenAPartIsMissing) {
  struct Case {
    const char* parts;
    const char* line1;
    const char* line2;
  };
  // A missing part is an empty string on its side of the blank, so even an empty location parses,
  // to a lone blank on each line.
  const Case cases[] = {
      {"<country>Korea</country><town>Gaepo-dong</town>", "Korea ", " Gaepo-dong"},
      {"<state>Seoul</state><county>Gangnam-gu</county>", " Seoul", "Gangnam-gu "},
      {"", " ", " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts);
    const std::optional<AddressLines> own =
        ParseGeocodeAnswer(QByteArray("<ResultSet><location>") + c.parts + "</location></ResultSet>");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->line1, QString::fromLatin1(c.line1));
    EXPECT_EQ(own->line2, QString::fromLatin1(c.line2));
  }
  const std::optional<AddressLines> osm = ParseNominatimAnswer(
      "<reversegeocode><addressparts><country>Korea</country><suburb>Gaepo-dong</suburb></addressparts>"
      "</reversegeocode>");
  ASSERT_TRUE(osm);
  EXPECT_EQ(osm->line1, QStringLiteral("Korea "));
  EXPECT_EQ(osm->line2, QStringLiteral(" Gaepo-dong"));
}

// Each test gets a fresh settings home and its own local HTTP server. UseService points one
// service key at that server's URL.
class GeocoderTest : public ::testing::Test {
 protected:
  void UseService(const char* key) {
    CBIniFile(SettingsFilePath()).WriteString(kServicesSection, key, server_.Url());
  }
  TempHome home_;
  LocalHttpServer server_;
};

TEST_F(GeocoderTest, OwnServiceShapeAnswersAsync) {
  UseService(service::kGeocodeUrl);
  // The server answers with the error document for the look-up at latitude 1.0 and with the
  // location document for any other.
  server_.answer = [](const QByteArray& target) {
    LocalHttpServer::Answer a;
    a.body = target.contains("latitude=1.0") ? kGeocodeError : kGeocodeLocation;
    return a;
  };
  ReverseGeocoder geo;
  // A gap of 0 ms between requests lets the second look-up go out at once.
  geo.minGapMs = 0;
  QSignalSpy found(&geo, &ReverseGeocoder::AddressFound);
  geo.Request(37.47, 127.04);
  EXPECT_EQ(found.count(), 0);  // never answered inside the call
  ASSERT_TRUE(WaitFor([&] { return found.count() == 1; }));
  // The third signal argument carries the address lines; the first is the latitude, as the later
  // tests read it.
  EXPECT_EQ(found[0][2].value<AddressLines>().line1, QStringLiteral("Korea Seoul"));
  ASSERT_EQ(server_.requests.size(), 1u);
  // The request is the rgc.php path with the built-in app id first, then the coordinates with six
  // decimals.
  EXPECT_TRUE(server_.requests[0].startsWith("/service/rgc.php?appid=VodirOror&latitude=37.470000"));

  // No location: nothing is reported.
  geo.Request(1.0, 1.0);
  ASSERT_TRUE(WaitFor([&] { return server_.requests.size() == 2; }));
  // Gives a late signal time to arrive before checking that none came.
  QTest::qWait(200);
  EXPECT_EQ(found.count(), 1);
}

TEST_F(GeocoderTest, NewestWinsCachedByPositionOneRequestASecond) {
  UseService(service::kNominatimUrl);
  // The default gap between requests stays in place here, so the second and third calls come while
  // the first request still holds the slot.
  server_.answer = [](const QByteArray&) { return LocalHttpServer::Answer{true, kNominatim}; };
  ReverseGeocoder geo;
  QSignalSpy found(&geo, &ReverseGeocoder::AddressFound);
  geo.Request(37.1, 127.1);
  geo.Request(37.2, 127.2);  // waits: one request a second
  geo.Request(37.3, 127.3);  // replaces the waiting one
  // Only two requests reach the server: the first, and the third, which took the waiting place of
  // the second.
  ASSERT_TRUE(WaitFor([&] { return found.count() >= 1 && server_.requests.size() == 2; }, 5000));
  ASSERT_TRUE(WaitFor([&] { return found.count() == 1 && found.last()[0].toDouble() == 37.3; }, 5000));
  QTest::qWait(300);
  // The answer for 37.1 came when it was no longer the newest: kept, not shown.
  ASSERT_EQ(found.count(), 1);
  EXPECT_TRUE(server_.requests[1].contains("lat=37.300000"));
  // The server records a user agent for each request, and it must carry the application prefix.
  EXPECT_FALSE(server_.userAgents.empty());
  EXPECT_TRUE(server_.userAgents[0].startsWith("Kestrivane/"));

  // Within about 10 m of an answered point: from the cache, at once.
  geo.Request(37.30003, 127.30003);
  // This is counted right after the call. 0.00003 degrees of latitude is about 3 m, so the cached
  // answer is emitted inside Request.
  EXPECT_EQ(found.count(), 2);
  // The answer for 37.1 was kept though never shown, so it too comes from the cache, and the
  // server has still seen only two requests.
  geo.Request(37.1, 127.1);
  EXPECT_EQ(found.count(), 3);
  EXPECT_EQ(server_.requests.size(), 2u);
}

TEST_F(GeocoderTest, AServiceThatNeverAnswersIsGivenUp) {
  UseService(service::kNominatimUrl);
  server_.answer = [](const QByteArray& target) {
    LocalHttpServer::Answer a{true, kNominatim};
    // The server never responds to the look-up at latitude 10, which leaves that request open.
    a.respond = !target.contains("lat=10.");
    return a;
  };
  ReverseGeocoder geo;
  // A 300 ms timeout lets the test see the open request abandoned and the waiting one sent.
  geo.timeoutMs = 300;
  geo.minGapMs = 0;
  QSignalSpy found(&geo, &ReverseGeocoder::AddressFound);
  geo.Request(10.0, 10.0);
  geo.Request(20.0, 20.0);  // waits behind the silent one until its timeout
  ASSERT_TRUE(WaitFor([&] { return found.count() == 1; }, 3000));
  // Only the second position is reported; the abandoned one produces no signal.
  EXPECT_EQ(found[0][0].toDouble(), 20.0);
  EXPECT_EQ(server_.requests.size(), 2u);
}

// A service that keeps sending a byte now and then never goes silent long enough for a transfer
// timeout; the request as a whole is given up all the same, and the next position gets its
// address.
TEST_F(GeocoderTest, ADripFeedingServiceDoesNotHoldLaterLookUps) {
  UseService(service::kNominatimUrl);
  server_.answer = [](const QByteArray& target) {
    LocalHttpServer::Answer a{true, kNominatim};
    // The look-up at latitude 10 is answered one piece every 50 ms, so the transfer never stalls,
    // and only the 400 ms limit on the whole request ends it.
    if (target.contains("lat=10.")) a.dripMs = 50;
    return a;
  };
  ReverseGeocoder geo;
  geo.timeoutMs = 400;
  geo.minGapMs = 0;
  QSignalSpy found(&geo, &ReverseGeocoder::AddressFound);
  geo.Request(10.0, 10.0);
  geo.Request(20.0, 20.0);
  // The long wait covers abandoning the slow drip before the second look-up is served.
  ASSERT_TRUE(WaitFor([&] { return found.count() == 1; }, 10000));
  EXPECT_EQ(found[0][0].toDouble(), 20.0);
}

// Look-ups can be switched off; when they are on, the first position that goes out is announced.
TEST_F(GeocoderTest, OffSendsNothingAndTheFirstLookUpIsAnnounced) {
  server_.answer = [](const QByteArray&) { return LocalHttpServer::Answer{true, kNominatim}; };
  // The three spellings show that off is matched without regard to case or surrounding blanks.
  for (const char* off : {"off", "OFF", " Off "}) {
    SCOPED_TRACE(off);
    CBIniFile(SettingsFilePath()).WriteString(kServicesSection, service::kNominatimUrl, QString::fromLatin1(off));
    ReverseGeocoder geo;
    geo.minGapMs = 0;
    QSignalSpy first(&geo, &ReverseGeocoder::FirstLookUp);
    geo.Request(37.1, 127.1);
    // Waits long enough for a request to have gone out, if one were going to.
    QTest::qWait(100);
    EXPECT_EQ(geo.RequestsSent(), 0);
    EXPECT_EQ(first.count(), 0);
  }
  EXPECT_TRUE(server_.requests.empty());

  UseService(service::kNominatimUrl);
  ReverseGeocoder geo;
  geo.minGapMs = 0;
  QSignalSpy first(&geo, &ReverseGeocoder::FirstLookUp);
  QSignalSpy found(&geo, &ReverseGeocoder::AddressFound);
  geo.Request(37.1, 127.1);
  ASSERT_TRUE(WaitFor([&] { return found.count() == 1; }));
  geo.Request(37.2, 127.2);
  ASSERT_TRUE(WaitFor([&] { return found.count() == 2; }));
  // Two look-ups give one announcement: FirstLookUp fires for the first look-up only, and it
  // carries the host the look-up was sent to.
  ASSERT_EQ(first.count(), 1);
  EXPECT_EQ(first[0][0].toString(), QStringLiteral("127.0.0.1"));
}

}  // namespace
}  // namespace kv

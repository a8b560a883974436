#include "camsim/CardFiles.h"
#include "camsim/DriveData.h"
#include "common/Messages.h"
#include "map/MapPages.h"
#include "platform/DataRoot.h"
#include "platform/Prompts.h"
#include "recording/RecordingInfo.h"
#include "sdcard/SdDiscovery.h"
#include "settings/BIniFile.h"
#include "settings/TextTable.h"
#include "settings/ViewerSettings.h"
#include "support/FifoTrap.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"
#include "ui/controls/Skin.h"
#include "ui/map/MapDlg.h"
#include "ui/map/Router.h"
#include "ui/map/WebBrowser20.h"
#include "ui/map/WebPage.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <tuple>

// Readable failures.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kv {
namespace {

using test::LocalHttpServer;
using test::TempHome;
using test::WaitFor;

struct Call {
  QString fn;
  QStringList args;
  bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << c.fn.toStdString() << "(" << c.args.join(QStringLiteral(", ")).toStdString() << ")";
}

QByteArray TilePng() {
  QImage tile(256, 256, QImage::Format_RGB32);
  tile.fill(QColor(200, 230, 200));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  tile.save(&buffer, "PNG");
  return png;
}

// Every test gets a data root whose services point at a local server: tiles for the pages and
// a Nominatim-style address service.
class MapWindowsTest : public ::testing::Test {
 protected:
  MapWindowsTest() : language_(GetLanguage()) {
    SetLanguage(kEnglish);
    server_.answer = [tile = TilePng()](const QByteArray& target) {
      if (target.startsWith("/tiles/")) return LocalHttpServer::Answer{true, tile, "image/png"};
      return LocalHttpServer::Answer{true,
                                     "<reversegeocode><addressparts><suburb>Gaepo-dong</suburb><city>Seoul</city>"
                                     "<state>Seoul</state><country>South Korea</country></addressparts></reversegeocode>"};
    };
    CBIniFile ini(SettingsFilePath());
    ini.WriteString(kServicesSection, service::kTileUrl, server_.Url() + QStringLiteral("tiles/{z}/{x}/{y}.png"));
    ini.WriteString(kServicesSection, service::kNominatimUrl, server_.Url());
  }
  ~MapWindowsTest() override { SetLanguage(language_); }

  // Runs a page call and waits for its answer.
  static std::pair<bool, QVariant> CallAndWait(CWebPage& page, const QString& fn, const QStringList& args) {
    std::optional<std::pair<bool, QVariant>> answer;
    page.CallScript(fn, args, [&](bool ok, const QVariant& result) { answer.emplace(ok, result); });
    EXPECT_TRUE(WaitFor([&] { return answer.has_value(); }));
    return answer.value_or(std::pair<bool, QVariant>{});
  }

  // What the page received, as its own log tells.
  static std::vector<Call> CallLog(CWebPage& page) {
    const auto [ok, result] = CallAndWait(page, QStringLiteral("call_log"), {});
    EXPECT_TRUE(ok);
    std::vector<Call> calls;
    for (const QJsonValue& v : QJsonDocument::fromJson(result.toString().toUtf8()).array()) {
      Call c{v[QStringLiteral("fn")].toString(), {}};
      for (const QJsonValue& a : v[QStringLiteral("args")].toArray()) c.args << a.toString();
      calls.push_back(c);
    }
    return calls;
  }

  static std::vector<Call> CallsOf(const std::vector<Call>& calls, const QString& fn) {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.fn == fn) out.push_back(c);
    return out;
  }

  TempHome home_;
  LocalHttpServer server_;
  ScriptedPrompts prompts_;
  ScopedPrompts scoped_{prompts_};
  int language_;
};

// ---- the bridge ----

TEST_F(MapWindowsTest, BridgeCallsArriveInOrderWithTheirArguments) {
  CWebBrowser20 browser;
  browser.resize(535, 520);
  browser.SetPageConfigScript(MapPageConfigScript(server_.Url() + QStringLiteral("tiles/{z}/{x}/{y}.png")));
  CWebPage page;

  // Before any page: nothing to call into.
  const auto [early, earlyResult] = CallAndWait(page, QStringLiteral("clear_overlay"), {QString()});
  EXPECT_FALSE(early);
  EXPECT_EQ(page.GetLastError(), QStringLiteral("JSCall Error:\nCannot GetScript"));
  EXPECT_FALSE(page.AttachDocument(nullptr));
  EXPECT_EQ(page.GetLastError(), QStringLiteral("JSCall Error:\nNULL pointer"));

  QSignalSpy complete(&browser, &CWebBrowser20::DocumentComplete);
  browser.Navigate(MapPageUrl(MapPageKind::Map, kEnglish));
  ASSERT_TRUE(WaitFor([&] { return complete.count() == 1; }, 30000));
  ASSERT_TRUE(page.AttachDocument(browser.Document()));

  const QString nasty = QStringLiteral("a\"b'c\\d\n</script><script>window.pwned=1</script>\u2028`${x}`");
  EXPECT_TRUE(CallAndWait(page, QStringLiteral("clear_overlay"), {QString()}).first);
  EXPECT_TRUE(CallAndWait(page, QStringLiteral("on_set_point"), {"127.0419820000", "37.5853900000"}).first);
  EXPECT_TRUE(CallAndWait(page, QStringLiteral("show_route"), {"1", "2", "3"}).first);
  EXPECT_TRUE(CallAndWait(page, QStringLiteral("CloseInfo"), {}).first);
  EXPECT_TRUE(CallAndWait(page, QStringLiteral("OpenInfo"), {nasty}).first);

  // A function the page lacks: false, and the last error stays as it was.
  EXPECT_FALSE(CallAndWait(page, QStringLiteral("no_such_function"), {QString()}).first);
  EXPECT_FALSE(CallAndWait(page, QStringLiteral("alert(1);x"), {}).first);
  EXPECT_EQ(page.GetLastError(), QStringLiteral("JSCall Error:\nNULL pointer"));

  const std::vector<Call> expected = {
      {"clear_overlay", {""}},
      {"on_set_point", {"127.0419820000", "37.5853900000"}},
      {"show_route", {"1", "2", "3"}},
      {"CloseInfo", {}},
      {"OpenInfo", {nasty}},
  };
  EXPECT_EQ(CallLog(page), expected);
  std::optional<QVariant> pwned;
  browser.RunScript(QStringLiteral("typeof window.pwned"), [&](const QVariant& v) { pwned = v; });
  ASSERT_TRUE(WaitFor([&] { return pwned.has_value(); }));
  EXPECT_EQ(pwned->toString(), QStringLiteral("undefined"));
  // The tiles came from the configured address.
  EXPECT_TRUE(WaitFor([&] {
    for (const QByteArray& r : server_.requests)
      if (r.startsWith("/tiles/")) return true;
    return false;
  }));
}

// ---- the map window ----

class MapDlgTest : public MapWindowsTest {
 protected:
  void Open() {
    dlg_ = std::make_unique<CMapDlg>(info_);
    QSignalSpy attached(dlg_.get(), &CMapDlg::PageAttached);
    dlg_->show();
    ASSERT_TRUE(WaitFor([&] { return attached.count() == 1; }, 30000));
    ASSERT_TRUE(attached[0][0].toBool());
  }
  RecordingInfo info_;
  std::unique_ptr<CMapDlg> dlg_;
};

TEST_F(MapDlgTest, PositionTicksByRouteMarking) {
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(dlg_->windowTitle(), QStringLiteral("Map View"));
  EXPECT_EQ(dlg_->Button(1153)->text(), QStringLiteral("Refresh"));
  EXPECT_FALSE(dlg_->ShowCurrentPosition());  // no position yet
  info_.currentLatitude = 37.585390;
  info_.currentLongitude = 127.041982;
  dlg_->markRoute = 0;
  EXPECT_TRUE(dlg_->ShowCurrentPosition());
  info_.currentLongitude = 0.0;
  EXPECT_FALSE(dlg_->ShowCurrentPosition());
  info_.currentLatitude = 37.6;
  info_.currentLongitude = 127.05;
  dlg_->markRoute = 1;
  EXPECT_TRUE(dlg_->ShowCurrentPosition());
  dlg_->Button(1153)->click();

  const std::vector<Call> expected = {
      {"on_set_point", {"127.0419820000", "37.5853900000"}},
      {"on_set_route", {"127.0500000000", "37.6000000000"}},
      {"clear_overlay", {""}},
  };
  EXPECT_EQ(CallLog(dlg_->Page()), expected);
}

TEST_F(MapDlgTest, OfflinePictureAndCapture) {
  ASSERT_NO_FATAL_FAILURE(Open());
  dlg_->ShowBrowser(true);
  dlg_->DrawOfflinePicture();
  EXPECT_EQ(dlg_->Browser().size(), QSize(1, 1));
  const QImage shown = dlg_->MapPicture().convertToFormat(QImage::Format_RGB32);
  const QImage offline = Skin::Current().MapOffline(kEnglish).toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(535, 520));
  EXPECT_EQ(shown.pixel(267, 200), offline.pixel(267, 200));
  EXPECT_EQ(shown.pixel(20, 500), offline.pixel(20, 500));

  const QString capture = ReadViewerSetting(QLatin1String(setting::kCaptureFolder));
  QDir(capture).removeRecursively();  // a missing folder is made
  dlg_->Button(1185)->click();
  const QStringList files = QDir(capture).entryList({QStringLiteral("*.bmp")});
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}\\.bmp$")).match(files[0]).hasMatch());
  EXPECT_EQ(QImage(QDir(capture).filePath(files[0])).size(), QSize(535, 520));
  // Where the user drove is the user's only.
  EXPECT_EQ(QFileInfo(capture).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner);
  EXPECT_EQ(QFileInfo(QDir(capture).filePath(files[0])).permissions() & 0x7077,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  ASSERT_EQ(prompts_.MessageTexts().size(), 1);
  EXPECT_EQ(prompts_.MessageTexts()[0], MessageText(kMsgMapCaptureSaved, QDir(capture).filePath(files[0])));

  // A folder that cannot be made: told so, not a file name that is not there.
  QFile blocker(home_.File(QStringLiteral("blocked")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  WriteViewerSetting(QLatin1String(setting::kCaptureFolder), home_.File(QStringLiteral("blocked/sub")));
  dlg_->CaptureMap();
  ASSERT_EQ(prompts_.MessageTexts().size(), 2);
  EXPECT_TRUE(prompts_.MessageTexts()[1].startsWith(
      MessageText(kMsgCantOpenFile, home_.File(QStringLiteral("blocked/sub/")))));

  dlg_->ShowBrowser(false);
  EXPECT_EQ(dlg_->Browser().geometry(), QRect(5, 5, 535, 520));
}

// Tiles that cannot be fetched (a dead server, a firewall, no network) leave an empty grey map:
// the page says so and the offline picture shows, whatever the connection check said and whether
// or not something plays.
TEST_F(MapDlgTest, FailingTilesShowTheOfflinePicture) {
  bool failing = true;
  server_.head = [&failing](const QByteArray& target) {
    return std::pair<int, QByteArray>{target.startsWith("/tiles/") && failing ? 503 : 200, {}};
  };
  server_.answer = [&failing, tile = TilePng()](const QByteArray& target) {
    if (!target.startsWith("/tiles/")) return LocalHttpServer::Answer{};
    return failing ? LocalHttpServer::Answer{true, "down", "text/plain"}
                   : LocalHttpServer::Answer{true, tile, "image/png"};
  };
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(WaitFor([&] { return dlg_->TilesFailed(); }, 30000));
  EXPECT_TRUE(dlg_->BrowserHidden());
  const QImage shown = dlg_->MapPicture().convertToFormat(QImage::Format_RGB32);
  const QImage offline = Skin::Current().MapOffline(kEnglish).toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown.pixel(267, 200), offline.pixel(267, 200));

  // The server is back: a new page loads its tiles and the map shows again.
  failing = false;
  QSignalSpy events(&dlg_->Browser(), &CWebBrowser20::PageEvent);
  dlg_->LoadMapPage();
  ASSERT_TRUE(WaitFor([&] { return events.contains(QVariantList{QStringLiteral("tiles-loaded")}); }, 30000));
  EXPECT_FALSE(dlg_->TilesFailed());
  EXPECT_FALSE(dlg_->BrowserHidden());
  EXPECT_EQ(dlg_->Browser().geometry(), QRect(5, 5, 535, 520));
}

// Whether any file below `folder` holds `bytes`.
bool SomeFileHolds(const QString& folder, const QByteArray& bytes) {
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly) && f.readAll().contains(bytes)) return true;
  }
  return false;
}

// Tiles once fetched are kept on disk in the data root, so a map seen before shows without its
// server.
TEST_F(MapDlgTest, TilesSeenBeforeShowWithoutTheirServer) {
  bool serving = true;
  int tileRequests = 0;
  const QByteArray tile = TilePng();
  server_.head = [&](const QByteArray& target) {
    if (!target.startsWith("/tiles/")) return std::pair<int, QByteArray>{200, {}};
    ++tileRequests;
    return serving ? std::pair<int, QByteArray>{200, "Cache-Control: max-age=86400\r\n"}
                   : std::pair<int, QByteArray>{503, {}};
  };
  server_.answer = [&](const QByteArray& target) {
    if (!target.startsWith("/tiles/")) return LocalHttpServer::Answer{};
    return serving ? LocalHttpServer::Answer{true, tile, "image/png"}
                   : LocalHttpServer::Answer{true, "down", "text/plain"};
  };
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(WaitFor([&] { return SomeFileHolds(DataPath(QStringLiteral("WebCache")), tile); }, 30000));
  EXPECT_GT(tileRequests, 0);

  serving = false;
  const int before = tileRequests;
  QSignalSpy events(&dlg_->Browser(), &CWebBrowser20::PageEvent);
  dlg_->LoadMapPage();
  ASSERT_TRUE(WaitFor([&] { return !events.isEmpty(); }, 30000));
  EXPECT_EQ(events.first().first().toString(), QStringLiteral("tiles-loaded"));
  EXPECT_FALSE(dlg_->BrowserHidden());
  EXPECT_EQ(tileRequests, before);
}

// A page loaded anew (the map reopened, back on line, another language) starts blank: the
// positions sent since the last clearing are sent again, so the marker and the driven line stay.
TEST_F(MapDlgTest, APageLoadedAnewGetsTheMarkerAndTheDrivenLineBack) {
  ASSERT_NO_FATAL_FAILURE(Open());
  dlg_->markRoute = 1;
  for (const double lat : {37.5, 37.6, 37.7}) {
    info_.currentLatitude = lat;
    info_.currentLongitude = 127.0;
    ASSERT_TRUE(dlg_->ShowCurrentPosition());
  }
  const auto reload = [&] {
    QSignalSpy attached(dlg_.get(), &CMapDlg::PageAttached);
    dlg_->LoadMapPage();
    ASSERT_TRUE(WaitFor([&] { return attached.count() == 1; }, 30000));
  };
  ASSERT_NO_FATAL_FAILURE(reload());
  const std::vector<Call> line = {
      {"on_set_route", {"127.0000000000", "37.5000000000"}},
      {"on_set_route", {"127.0000000000", "37.6000000000"}},
      {"on_set_route", {"127.0000000000", "37.7000000000"}},
  };
  EXPECT_EQ(CallLog(dlg_->Page()), line);

  // Cleared, nothing comes back.
  dlg_->ClearOverlay();
  ASSERT_NO_FATAL_FAILURE(reload());
  EXPECT_EQ(CallLog(dlg_->Page()), std::vector<Call>{});
}

TEST(MapWindowPlacement, BesideTheMainWindowWhenTheScreenHasRoom) {
  const QSize map(550, 650);
  const QRect main(0, 0, 947, 750);
  struct Case {
    QRect screen;
    QRect main;
    QPoint expected;
  };
  const Case cases[] = {
      {QRect(0, 0, 1600, 1000), main, QPoint(947, 0)},                          // right of it
      {QRect(0, 0, 1600, 1000), main.translated(600, 100), QPoint(50, 100)},    // no room right: left
      {QRect(0, 0, 1920, 1080), main.translated(0, 500), QPoint(947, 430)},     // kept on the screen
      {QRect(1920, 0, 1920, 1080), main.translated(1920, 0), QPoint(2867, 0)},  // a second screen
      {QRect(0, 0, 1400, 800), main.translated(300, 0), QPoint(424, 74)},       // no room: centred
      {QRect(0, 0, 1600, 600), main, QPoint(524, -26)},                         // too low a screen
  };
  for (const Case& c : cases)
    EXPECT_EQ(MapWindowPlacement(c.main, map, c.screen), c.expected) << c.main.x() << "," << c.main.y();
}

// Escape closes both windows, as it does the viewer's other windows.
TEST_F(MapWindowsTest, EscapeClosesTheMapAndTheRouteWindow) {
  RecordingInfo info;
  CMapDlg map(info);
  map.show();
  QSignalSpy mapClosed(&map, &CMapDlg::Closed);
  QTest::keyClick(map.Button(1153), Qt::Key_Escape);
  EXPECT_FALSE(map.isVisible());
  EXPECT_EQ(mapClosed.count(), 1);

  SdDiscovery sd;
  CRouter router(sd);
  router.show();
  QSignalSpy routeClosed(&router, &CRouter::Closed);
  QTest::keyClick(router.TripList(), Qt::Key_Escape);
  EXPECT_FALSE(router.isVisible());
  EXPECT_EQ(routeClosed.count(), 1);
}

// Every button holds its whole text in either language, inside its window, clear of the others.
TEST_F(MapWindowsTest, ButtonsAreWideEnoughForTheirTextsInBothLanguages) {
  RecordingInfo info;
  CMapDlg map(info);
  SdDiscovery sd;
  CRouter router(sd);
  for (const int language : {kKorean, kEnglish}) {
    SetLanguage(language);
    map.ApplyLanguage();
    router.ApplyLanguage();
    for (QWidget* window : {static_cast<QWidget*>(&map), static_cast<QWidget*>(&router)}) {
      const QList<QWidget*> controls = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
      for (QPushButton* b : window->findChildren<QPushButton*>()) {
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_GE(b->width(), b->sizeHint().width());
        EXPECT_TRUE(window->rect().contains(b->geometry()));
        for (QWidget* other : controls) {
          const bool control = qobject_cast<QPushButton*>(other) || qobject_cast<QComboBox*>(other) ||
                               qobject_cast<QSlider*>(other);
          // Buttons that take turns in one place share it.
          if (control && other != b && other->geometry() != b->geometry()) {
            EXPECT_FALSE(other->geometry().intersects(b->geometry())) << other->objectName().toStdString();
          }
        }
      }
    }
  }
}

// The compressed streams of a PDF written by Qt, inflated and joined.
QByteArray PdfStreams(const QByteArray& pdf) {
  QByteArray all;
  for (qsizetype at = pdf.indexOf("/FlateDecode"); at >= 0; at = pdf.indexOf("/FlateDecode", at + 1)) {
    const qsizetype begin = pdf.indexOf("stream\n", at);
    const qsizetype end = pdf.indexOf("endstream", begin);
    if (begin < 0 || end < 0) break;
    QByteArray sized(4, '\0');
    const quint32 hint = 8 * 1024 * 1024;
    for (int i = 0; i < 4; ++i) sized[i] = static_cast<char>((hint >> (24 - 8 * i)) & 0xFF);
    all += qUncompress(sized + pdf.mid(begin + 7, end - begin - 7)) + '\n';
  }
  return all;
}

TEST_F(MapDlgTest, PrintsOnePageFilledToItsWidthOrHeight) {
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
    SCOPED_TRACE(orientation);
    const QString pdfPath = home_.File(QStringLiteral("map%1.pdf").arg(orientation));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath);
    printer.setPageOrientation(orientation);
    printer.setFullPage(false);
    prompts_.printer = &printer;
    dlg_->Button(1013)->click();
    prompts_.printer = nullptr;

    const QByteArray pdf = TempHome::Read(pdfPath);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
    EXPECT_TRUE(pdf.contains("/Width 535") && pdf.contains("/Height 520"));
    // Qt draws it as: device pixels to points, then the placement, then the 535 x 520 image.
    const QString content = QString::fromLatin1(PdfStreams(pdf));
    const QRegularExpressionMatch toPoints =
        QRegularExpression(QStringLiteral("([\\d.]+) 0 0 -([\\d.]+) [\\d.]+ [\\d.]+ cm")).match(content);
    const QRegularExpressionMatch placed =
        QRegularExpression(QStringLiteral("([\\d.]+) 0 0 ([\\d.]+) [-\\d.]+ [-\\d.]+ cm\\s*535 0 0 -520 0 520 cm /Im\\d+\\s+Do"))
            .match(content);
    ASSERT_TRUE(toPoints.hasMatch() && placed.hasMatch()) << content.left(1500).toStdString();
    const double scale = toPoints.captured(1).toDouble();
    const double w = 535 * placed.captured(1).toDouble() * scale, h = 520 * placed.captured(2).toDouble() * scale;
    const QSizeF page = printer.pageLayout().paintRect(QPageLayout::Point).size();
    EXPECT_NEAR(w / h, 535.0 / 520.0, 0.01);
    EXPECT_TRUE(std::abs(w - page.width()) < 2 || std::abs(h - page.height()) < 2)
        << w << "x" << h << " on " << page.width() << "x" << page.height();
    EXPECT_LE(w, page.width() + 1);
    EXPECT_LE(h, page.height() + 1);
    EXPECT_FALSE(QFile::exists(PrintFilePath()));
  }
  // Cancelled: nothing printed, no print file left.
  dlg_->PrintMap();
  EXPECT_FALSE(QFile::exists(PrintFilePath()));
}

// ---- the route window ----

// A driving log of one trip: `records` fixes 10 s apart, moving north about 110 m each.
QString WriteTrip(const QString& path, int records) {
  std::vector<DriveSample> samples;
  const uint32_t start = QDateTime(QDate(2026, 11, 14), QTime(8, 0), Qt::UTC).toSecsSinceEpoch();
  for (int i = 0; i < records; ++i) {
    DriveSample s;
    s.stamp = start + static_cast<uint32_t>(i) * 10;
    s.latitude = LatitudeText(37.47 + 0.001 * i);
    s.longitude = LongitudeText(127.04);
    s.speedTenths = 400;
    samples.push_back(s);
  }
  EXPECT_TRUE(WriteDrivingLog(path, samples));
  return path;
}

// A log of `days` days, a fix every 10 s around the clock, pacing a kilometre to and fro: 8640
// records and one trip a day.
QString WriteDays(const QString& path, int days) {
  std::vector<DriveSample> samples(static_cast<size_t>(days) * 8640);
  const uint32_t start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
  for (size_t i = 0; i < samples.size(); ++i) {
    DriveSample& s = samples[i];
    s.stamp = start + static_cast<uint32_t>(i) * 10;
    s.latitude = LatitudeText(37.47 + 0.001 * static_cast<double>(i % 10));
    s.longitude = LongitudeText(127.04);
    s.speedTenths = i % 7 == 0 ? 0 : 400;
  }
  EXPECT_TRUE(WriteDrivingLog(path, samples));
  return path;
}

class RouterTest : public MapWindowsTest {
 protected:
  void Open() {
    router_ = std::make_unique<CRouter>(sd_);
    QSignalSpy attached(router_.get(), &CRouter::PageAttached);
    router_->show();
    router_->LoadMapPage();
    ASSERT_TRUE(WaitFor([&] { return attached.count() == 1; }, 30000));
    ASSERT_TRUE(attached[0][0].toBool());
  }
  // Opens a log and waits until its trip is drawn.
  void OpenLog(const QString& path) {
    ASSERT_TRUE(ReadLog(path));
    ASSERT_TRUE(WaitFor([&] { return !CallsOf(CallLog(router_->Page()), QStringLiteral("show_route")).empty(); }));
  }
  // Starts reading a log and waits for its outcome.
  bool ReadLog(const QString& path) {
    QSignalSpy opened(router_.get(), &CRouter::LogOpened);
    router_->OpenLogFile(path);
    EXPECT_TRUE(WaitFor([&] { return opened.count() == 1; }, 30000));
    return opened.value(0).value(0).toBool();
  }
  SdDiscovery sd_;
  std::unique_ptr<CRouter> router_;
};

TEST_F(RouterTest, TripDrawnWithEndsAndTracedByStepsOfFour) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(OpenLog(WriteTrip(home_.File(QStringLiteral("trip10.dat")), 10)));
  ASSERT_EQ(router_->Log().trips.size(), 1u);
  EXPECT_EQ(router_->Log().trips[0].last - router_->Log().trips[0].first, 9);

  std::vector<Call> calls = CallLog(router_->Page());
  // Selecting the trip clears the map, then draws its ends and its line.
  std::vector<QString> order;
  for (const Call& c : calls) order.push_back(c.fn);
  EXPECT_EQ(order, (std::vector<QString>{"clear_overlay", "clear_overlay", "start_route", "end_route", "show_route"}));
  const Call start = calls[2];
  EXPECT_EQ(start.args, (QStringList{"0", "127.04000", "37.47000", "2026.11.14", "08:00:00", "0", "0"}));
  EXPECT_EQ(calls[3].args.value(4), QStringLiteral("08:01:20"));  // the last record but one
  EXPECT_EQ(calls[4].args.size(), 20);
  EXPECT_EQ(router_->Text(1193)->text(), QStringLiteral("2026.11.14"));
  EXPECT_EQ(router_->Text(1195)->text(), QStringLiteral("37.47000"));
  // The address of the start arrives from the service.
  EXPECT_TRUE(WaitFor([&] { return router_->Text(1197)->text() == QStringLiteral("South Korea Seoul"); }));
  EXPECT_EQ(router_->Text(1198)->text(), QStringLiteral("Seoul Gaepo-dong"));

  // Time box on, then trace at X 4.
  router_->Button(1172)->click();
  EXPECT_FALSE(router_->Button(1172)->isVisible());
  EXPECT_TRUE(router_->Button(1177)->isVisible());
  router_->SetSpeed(3);
  EXPECT_EQ(router_->TraceIntervalMs(), 500);
  router_->Button(1004)->click();
  EXPECT_TRUE(router_->Tracing());
  ASSERT_TRUE(WaitFor([&] { return !router_->TimerRunning(CRouter::TIMER_TRACE); }, 10000));
  EXPECT_FALSE(router_->Tracing());
  EXPECT_TRUE(router_->Button(1004)->isVisible());
  EXPECT_EQ(router_->Slider()->value(), 0);

  calls = CallLog(router_->Page());
  const std::vector<Call> traced = CallsOf(calls, QStringLiteral("on_set_route2"));
  ASSERT_EQ(traced.size(), 4u);
  const QStringList steps{traced[0].args[0], traced[1].args[0], traced[2].args[0], traced[3].args[0]};
  EXPECT_EQ(steps, (QStringList{"0", "4", "8", "9"}));
  EXPECT_EQ(traced[3].args[2], QStringLiteral("37.47900"));  // the last record
  for (const Call& c : traced) EXPECT_EQ(c.args[5], QStringLiteral("1")) << c;  // time shown
  EXPECT_EQ(CallsOf(calls, QStringLiteral("OpenInfo")).size(), 1u);
  EXPECT_EQ(prompts_.MessageTexts(), (QStringList{MessageText(kMsgDrivingTimeShown, QString())}));
}

TEST_F(RouterTest, SliderJumpsUnitsFollowTheLanguageAndCloseResets) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(OpenLog(WriteTrip(home_.File(QStringLiteral("trip21.dat")), 21)));
  EXPECT_EQ(router_->Text(1170)->text(), QStringLiteral("mile"));
  EXPECT_EQ(router_->Text(1175)->text(), QStringLiteral("mile/h"));
  const TripSummary& trip = router_->Log().trips[0];
  EXPECT_EQ(router_->Text(1169)->text(), QString::asprintf("%.01f", trip.distanceKm * 0.621371192));
  EXPECT_EQ(router_->Text(1192)->text(), QStringLiteral("24.9"));  // 40 km/h

  router_->OnSliderMoved(50);
  ASSERT_TRUE(WaitFor([&] { return !CallsOf(CallLog(router_->Page()), QStringLiteral("on_set_route2")).empty(); }));
  const Call jumped = CallsOf(CallLog(router_->Page()), QStringLiteral("on_set_route2")).back();
  EXPECT_EQ(jumped.args[0], QStringLiteral("10"));
  EXPECT_EQ(jumped.args[2], QStringLiteral("37.48000"));  // record 10 after the first

  SetLanguage(kKorean);
  router_->ApplyLanguage();
  EXPECT_EQ(router_->Text(1170)->text(), QStringLiteral("km"));
  EXPECT_EQ(router_->Text(1169)->text(), QString::asprintf("%.01f", trip.distanceKm));
  EXPECT_EQ(router_->Text(1192)->text(), QStringLiteral("40.0"));

  QSignalSpy closed(router_.get(), &CRouter::Closed);
  router_->Button(1012)->click();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(router_->isVisible());
  EXPECT_TRUE(router_->Log().trips.empty());
  EXPECT_EQ(router_->SelectedTrip(), -1);
  EXPECT_TRUE(router_->Text(1169)->text().isEmpty());
  EXPECT_TRUE(router_->Text(1193)->text().isEmpty());
}

// Too short to hold a record, or not readable at all (a FIFO, a file gone): each is said to be
// no log, and the earlier log's trips are not shown again as this file's.
TEST_F(RouterTest, ABadLogIsReportedAndLeavesNoRows) {
  ASSERT_NO_FATAL_FAILURE(Open());
  test::FifoTrap fifo(home_.File(QStringLiteral("fifo.dat")));
  ASSERT_TRUE(fifo.Made());
  const QString bads[] = {home_.Write(QStringLiteral("bad.dat"), QByteArray(31, 'x')), fifo.Path(),
                          home_.File(QStringLiteral("gone.dat"))};
  for (const QString& bad : bads) {
    SCOPED_TRACE(bad.toStdString());
    ASSERT_NO_FATAL_FAILURE(OpenLog(WriteTrip(home_.File(QStringLiteral("trip10.dat")), 10)));
    prompts_.asked.clear();
    EXPECT_FALSE(ReadLog(bad));
    EXPECT_EQ(prompts_.MessageTexts(), QStringList{MessageText(kMsgNotDrivingLog, QString())});
    EXPECT_EQ(prompts_.MessageTexts().value(0).trimmed(), QStringLiteral("The file is not legal driving file."));
    EXPECT_TRUE(router_->Log().trips.empty());
    EXPECT_EQ(router_->SelectedTrip(), -1);
    router_->SelectTrip(0);  // nothing left to reach
    EXPECT_EQ(router_->SelectedTrip(), -1);
    router_->Play();
    EXPECT_FALSE(router_->Tracing());
  }
  EXPECT_FALSE(fifo.Opened());
}

// A big log is read off the GUI thread: the event loop runs meanwhile, only the route window
// waits (OPEN and the trip controls off), and the trips are those of the plain reader.
TEST_F(RouterTest, LargeLogIsReadWhileTheViewerRuns) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const QString path = WriteDays(home_.File(QStringLiteral("days.dat")), 40);
  DrivingLog expected;
  ASSERT_TRUE(ReadDrivingLog(path, expected));
  ASSERT_EQ(expected.trips.size(), 40u);

  int turnsWhileReading = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { turnsWhileReading += router_->Reading() ? 1 : 0; });
  ticker.start(2);
  QSignalSpy opened(router_.get(), &CRouter::LogOpened);
  router_->OpenLogFile(path);
  EXPECT_TRUE(router_->Reading());
  EXPECT_EQ(router_->cursor().shape(), Qt::WaitCursor);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  for (const int id : {1009, 1004}) EXPECT_FALSE(router_->Button(id)->isEnabled()) << id;
  EXPECT_TRUE(router_->Button(1012)->isEnabled());  // CLOSE stays
  ASSERT_TRUE(WaitFor([&] { return opened.count() == 1; }, 30000));
  EXPECT_TRUE(opened[0][0].toBool());
  EXPECT_GE(turnsWhileReading, 3);

  EXPECT_FALSE(router_->Reading());
  EXPECT_EQ(router_->cursor().shape(), Qt::ArrowCursor);
  for (const int id : {1009, 1004}) EXPECT_TRUE(router_->Button(id)->isEnabled()) << id;
  EXPECT_EQ(router_->Log().records.size(), expected.records.size());
  ASSERT_EQ(router_->Log().trips.size(), expected.trips.size());
  for (size_t k = 0; k < expected.trips.size(); ++k) {
    const TripSummary &got = router_->Log().trips[k], &want = expected.trips[k];
    EXPECT_EQ(std::tie(got.first, got.last, got.number, got.date, got.range),
              std::tie(want.first, want.last, want.number, want.date, want.range));
    EXPECT_EQ(got.distanceKm, want.distanceKm);
  }
  EXPECT_EQ(router_->SelectedTrip(), 0);
  EXPECT_EQ(router_->Text(1169)->text(), FormatTripTexts(expected.trips[0], GetLanguage()).distance);
}

// A read given up shows nothing of its log: another log opened over it, CLOSE, and the window
// destroyed (which must wait for the worker, or it would post into a window that is gone).
TEST_F(RouterTest, ReadGivenUpMidwayLeavesNoTrace) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const QString big = WriteDays(home_.File(QStringLiteral("days.dat")), 40);
  const QString small = WriteTrip(home_.File(QStringLiteral("trip10.dat")), 10);
  QSignalSpy opened(router_.get(), &CRouter::LogOpened);
  const auto nothingMoreArrives = [&] {
    return !WaitFor([&] { return opened.count() > 1; }, 1000);
  };

  router_->OpenLogFile(big);
  router_->OpenLogFile(small);
  ASSERT_TRUE(WaitFor([&] { return opened.count() >= 1; }, 30000));
  EXPECT_TRUE(nothingMoreArrives());
  EXPECT_EQ(router_->Log().records.size(), 10u);
  ASSERT_EQ(router_->Log().trips.size(), 1u);

  router_->OpenLogFile(big);
  ASSERT_TRUE(router_->Reading());
  router_->Button(1012)->click();
  EXPECT_FALSE(router_->Reading());
  EXPECT_EQ(router_->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(router_->Button(1009)->isEnabled());
  EXPECT_TRUE(nothingMoreArrives());
  EXPECT_TRUE(router_->Log().trips.empty());
  EXPECT_TRUE(router_->Text(1169)->text().isEmpty());

  router_->show();
  router_->OpenLogFile(big);
  ASSERT_TRUE(router_->Reading());
  router_.reset();
  QCoreApplication::processEvents();
}

// A log of two days, one trip each, at positions finer than the five decimals shown.
QString WriteTwoDays(const QString& path) {
  std::vector<DriveSample> samples;
  const uint32_t day1 = QDateTime(QDate(2026, 11, 14), QTime(8, 0), Qt::UTC).toSecsSinceEpoch();
  const uint32_t day2 = QDateTime(QDate(2026, 11, 15), QTime(9, 0), Qt::UTC).toSecsSinceEpoch();
  // 37.4712417, 37.4729083, 37.4745750 on the first day; 35.15… on the second.
  const char* latitudes[] = {"3728.2745", "3728.3745", "3728.4745", "3509.0745", "3509.1745", "3509.2745"};
  for (int i = 0; i < 6; ++i) {
    DriveSample s;
    s.stamp = (i < 3 ? day1 : day2) + static_cast<uint32_t>(i % 3) * 10;
    s.latitude = latitudes[i];
    s.longitude = LongitudeText(i < 3 ? 127.04 : 129.04);
    s.speedTenths = i < 3 ? 400 : 800;
    samples.push_back(s);
  }
  EXPECT_TRUE(WriteDrivingLog(path, samples));
  return path;
}

// The current row of the trip list is the trip, however it became current: the arrows, Home and
// End choose as a click does.
TEST_F(RouterTest, TheKeysChooseTheTripAsAClickDoes) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(OpenLog(WriteTwoDays(home_.File(QStringLiteral("two.dat")))));
  ASSERT_EQ(router_->Log().trips.size(), 2u);
  QTreeWidget* list = router_->TripList();
  // The list's rows as the log gives them, leading blanks of the number included.
  EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("   001"));
  EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("   002"));

  // Each trip's end marker (its last record but one) tells which trip the map shows.
  const auto drawnAt = [&](const char* latitude) {
    return WaitFor([&] {
      const std::vector<Call> ends = CallsOf(CallLog(router_->Page()), QStringLiteral("end_route"));
      return !ends.empty() && ends.back().args.value(2) == QLatin1String(latitude);
    });
  };
  const struct {
    Qt::Key key;
    int trip;
    const char* latitude;
    const char* maximum;
  } steps[] = {
      {Qt::Key_Down, 1, "35.15291", "49.7"},
      {Qt::Key_Home, 0, "37.47291", "24.9"},
      {Qt::Key_End, 1, "35.15291", "49.7"},
      {Qt::Key_Up, 0, "37.47291", "24.9"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.key);
    QTest::keyClick(list, step.key);
    EXPECT_EQ(router_->SelectedTrip(), step.trip);
    EXPECT_EQ(router_->Text(1192)->text(), QString::fromLatin1(step.maximum));
    EXPECT_TRUE(drawnAt(step.latitude));
  }
}

// The address is asked for the record's own position, not for the five decimals shown.
TEST_F(RouterTest, TheAddressIsAskedForTheRecordsOwnPosition) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(OpenLog(WriteTwoDays(home_.File(QStringLiteral("two.dat")))));
  EXPECT_EQ(router_->Text(1195)->text(), QStringLiteral("37.47124"));
  ASSERT_TRUE(WaitFor([&] {
    for (const QByteArray& r : server_.requests)
      if (r.startsWith("/reverse")) return true;
    return false;
  }));
  bool asked = false;
  for (const QByteArray& r : server_.requests) asked = asked || r.contains("lat=37.471242");
  EXPECT_TRUE(asked);
}

// A change of language while the window is open: its caption and texts follow at once, and the
// new page gets the trip's ends, its line and the tracing marker where it stood.
TEST_F(RouterTest, ALanguageChangeKeepsTheDrawnTrip) {
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(router_->Caption()->text(), TextEntry(150, kEnglish));
  ASSERT_NO_FATAL_FAILURE(OpenLog(WriteTrip(home_.File(QStringLiteral("trip21.dat")), 21)));
  router_->OnSliderMoved(50);
  ASSERT_TRUE(
      WaitFor([&] { return !CallsOf(CallLog(router_->Page()), QStringLiteral("on_set_route2")).empty(); }));
  const std::vector<Call> before = CallLog(router_->Page());

  SetLanguage(kKorean);
  QSignalSpy attached(router_.get(), &CRouter::PageAttached);
  router_->ApplyLanguage();
  router_->LoadMapPage();
  EXPECT_EQ(router_->Caption()->text(), TextEntry(150, kKorean));
  EXPECT_EQ(router_->windowTitle(), TextEntry(149, kKorean));
  ASSERT_TRUE(WaitFor([&] { return attached.count() == 1; }, 30000));
  EXPECT_TRUE(router_->Browser().Url().toString().contains(QStringLiteral("googlemap.html")));

  const std::vector<Call> after = CallLog(router_->Page());
  for (const char* fn : {"start_route", "end_route", "show_route", "on_set_route2"}) {
    SCOPED_TRACE(fn);
    const std::vector<Call> was = CallsOf(before, QString::fromLatin1(fn));
    const std::vector<Call> is = CallsOf(after, QString::fromLatin1(fn));
    ASSERT_EQ(is.size(), 1u);
    ASSERT_FALSE(was.empty());
    EXPECT_EQ(is[0].args, was.back().args);
  }
  // The texts beside the map stay those of the point traced.
  EXPECT_EQ(router_->Text(1195)->text(), QStringLiteral("37.48000"));
}

TEST_F(RouterTest, OpenLooksInTheCardsSetupFolderFirst) {
  const QString card = home_.File(QStringLiteral("card"));
  ASSERT_TRUE(WriteSetupFolder(card));
  test::DrivesOverride drives(QStringLiteral("E=") + card);
  sd_.sdDrive = 'E';
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_FALSE(router_->Text(1044)->text().isEmpty());  // the driver of the card's setup.ini
  prompts_.fileAnswers.push_back({WriteTrip(card + QStringLiteral("/Setup/drive.dat"), 10)});
  QSignalSpy opened(router_.get(), &CRouter::LogOpened);
  router_->Button(1009)->click();
  ASSERT_TRUE(WaitFor([&] { return opened.count() == 1; }));
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].kind, ScriptedPrompts::Asked::OpenFiles);
  EXPECT_EQ(prompts_.asked[0].text, QStringLiteral("open dat file"));
  EXPECT_EQ(router_->Log().trips.size(), 1u);
}

// The driver and car number come from the card, the address from a server: markup in any of them
// is shown as written, never read as a picture from this computer (a FIFO there would hang the
// viewer for good).
TEST_F(RouterTest, CardAndServerTextsAreShownAsWritten) {
  test::FifoTrap trap(home_.File(QStringLiteral("trap")));
  ASSERT_TRUE(trap.Made());
  const QString img = QStringLiteral("<img src=\"%1\">").arg(trap.Path());
  const QString card = home_.File(QStringLiteral("card"));
  home_.Write(QStringLiteral("card/Setup/setup.ini"),
              ("[USER_SETUP]\r\nDRIVER=" + img + "\r\nCAR_NO=<b>12</b>" + img + "\r\n").toUtf8());
  test::DrivesOverride drives(QStringLiteral("E=") + card);
  sd_.sdDrive = 'E';
  server_.answer = [tile = TilePng(), escaped = img.toHtmlEscaped().toUtf8()](const QByteArray& target) {
    if (target.startsWith("/tiles/")) return LocalHttpServer::Answer{true, tile, "image/png"};
    return LocalHttpServer::Answer{true, "<reversegeocode><addressparts><suburb>" + escaped +
                                             "</suburb><country>" + escaped +
                                             "</country></addressparts></reversegeocode>"};
  };
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(OpenLog(WriteTrip(home_.File(QStringLiteral("trip10.dat")), 10)));
  ASSERT_TRUE(WaitFor([&] { return !router_->Text(1197)->text().isEmpty(); }));
  router_->Picture();  // lays out and paints every label
  EXPECT_EQ(router_->Text(1044)->text(), img);
  EXPECT_EQ(router_->Text(1187)->text(), QStringLiteral("<b>12</b>") + img);
  EXPECT_EQ(router_->Text(1197)->text().trimmed(), img);
  EXPECT_EQ(router_->Text(1198)->text().trimmed(), img);
  for (const int id : {1044, 1187, 1197, 1198}) EXPECT_EQ(router_->Text(id)->textFormat(), Qt::PlainText) << id;
  EXPECT_FALSE(trap.Opened());
}

// Positions leave the computer for their addresses: the window says so, once the first one goes;
// with look-ups off none goes and nothing is said.
TEST_F(RouterTest, TheFirstAddressLookUpIsSaidBelowTheMap) {
  for (const bool off : {false, true}) {
    SCOPED_TRACE(off ? "look-ups off" : "look-ups on");
    if (off) CBIniFile(SettingsFilePath()).WriteString(kServicesSection, service::kNominatimUrl, QStringLiteral("off"));
    const size_t requestsBefore = server_.requests.size();
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* notice = router_->findChild<QLabel*>(QStringLiteral("lookUpNotice"));
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isVisible());
    ASSERT_NO_FATAL_FAILURE(OpenLog(WriteTrip(home_.File(QStringLiteral("trip10.dat")), 10)));
    if (!off) {
      ASSERT_TRUE(WaitFor([&] { return !router_->Text(1197)->text().isEmpty(); }));
      EXPECT_TRUE(notice->isVisible());
      EXPECT_TRUE(notice->text().contains(QStringLiteral("127.0.0.1"))) << notice->text().toStdString();
      EXPECT_TRUE(notice->toolTip().contains(QStringLiteral("NOMINATIM_URL=off")));
    } else {
      QTest::qWait(300);
      EXPECT_FALSE(notice->isVisible());
      EXPECT_TRUE(router_->Text(1197)->text().isEmpty());
      int addressRequests = 0;
      for (size_t i = requestsBefore; i < server_.requests.size(); ++i)
        addressRequests += server_.requests[i].startsWith("/reverse") ? 1 : 0;
      EXPECT_EQ(addressRequests, 0);
    }
    router_.reset();
  }
}

}  // namespace
}  // namespace kv

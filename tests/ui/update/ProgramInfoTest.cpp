// The program information window against a real local FTP server.
#include "ui/update/ProgramInfo.h"

#include "platform/DataRoot.h"
#include "platform/Prompts.h"
#include "sdcard/SdDiscovery.h"
#include "settings/BIniFile.h"
#include "settings/TextTable.h"
#include "settings/ViewerSettings.h"
#include "support/FifoTrap.h"
#include "support/TempDir.h"
#include "update/FtpFixture.h"
#include "update/TestKey.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::DrivesOverride;
using test::FtpServerProcess;
using test::TempHome;
using test::TestKey;
using test::WaitFor;

// Each test gets a temporary home with a server tree (firmware 1.4.0, viewer 2.8.1), a card folder
// seen as drive E that holds firmware 1.3.9, scripted prompts that record every message, and a
// list of the paths the window asked to start.
class ProgramInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Language 1 gives the English texts and the ENG server folders that the expectations are
    // written for; 0 gives Korean, as the first test shows.
    SetLanguage(1);
    qputenv("KESTRIVANE_ONLINE", "1");
    // Only the firmware folders are signed here; the viewer folders get just their version
    // markers, so a test that downloads a viewer signs one itself.
    test::WriteServerTree(home, QStringLiteral("server"), QStringLiteral("1.4.0"), QStringLiteral("2.8.1"),
                          &key);
    // 1.3.9 is older than the server's 1.4.0, so a firmware update has something to fetch; the old
    // app.bin and boot.bin let a test tell a replaced file from a kept one.
    home.Write(QStringLiteral("card/Setup/ver.txt"), "1.3.9");
    home.Write(QStringLiteral("card/app.bin"), "old app");
    home.Write(QStringLiteral("card/boot.bin"), "old boot");
  }
  void TearDown() override {
    qputenv("KESTRIVANE_ONLINE", "0");
    SetLanguage(0);
  }

  // Writes one entry of the services section straight into the settings file; Open calls it before
  // the window is built and prepared.
  void SetService(const char* name, const QString& value) {
    CBIniFile(SettingsFilePath()).WriteString(QLatin1String(kServicesSection), QLatin1String(name), value);
  }

  // The window opened as INFO opens it, pointed at `server` (or at no host), with the test's key.
  std::unique_ptr<CProgramInfo> Open(const FtpServerProcess* server) {
    // With no server the host is written empty, which the first test expects to produce the "No
    // update server is set" hint for both updates.
    SetService(service::kUpdateHost, server ? server->Host() : QString(""));
    // The test key is written unless the test set keySet and chose its own value, possibly an
    // empty one.
    if (!keySet) SetService(service::kUpdatePublicKey, key.PublicBase64());
    // The callback only records each path the window asks to start; the viewer test compares
    // `started` after each answer.
    auto window = std::make_unique<CProgramInfo>(sd, [this](const QString& p) { started << p; });
    window->Prepare();
    if (server) {
      // The settings are read back, then the stall time is cut to 2 seconds so a stalled server
      // fails well inside Finish's 15-second wait.
      FtpServer s = UpdateServerFromSettings();
      s.stallSeconds = 2;
      window->SetServer(s);
    }
    return window;
  }

  // Polls until no download is busy, for at most 15000 ms; false means it was still running, which
  // the tests treat as fatal.
  bool Finish(CProgramInfo& w) {
    return WaitFor([&] { return !w.DownloadBusy(); }, 15000);
  }
  // QList::value returns an empty string for index -1, so this is safe to call before any message
  // was shown.
  QString LastMessage() const { return prompts.MessageTexts().value(prompts.MessageTexts().size() - 1); }

  TempHome home;
  TestKey key;
  bool keySet = false;  // true: the test sets UPDATE_PUBLIC_KEY itself
  DrivesOverride drives{QStringLiteral("E=") + home.File(QStringLiteral("card"))};
  ScriptedPrompts prompts;
  // Declared after `prompts`, so it is built after it and destroyed before it.
  ScopedPrompts scope{prompts};
  SdDiscovery sd;
  QStringList started;
};

TEST_F(ProgramInfoTest, OpeningShowsBothVersionsAndWithoutAServerBothUpdatesSaySo) {
  auto w = Open(nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Kestrivane"));
  EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("viewerVersion"))->text(), QStringLiteral("2.7.0"));
  EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("firmwareVersion"))->text(), QStringLiteral("1.3.9"));
  EXPECT_EQ(sd.sdDrive, 'E');
  // Online, but no server is set: not a network fault.
  w->OnFirmwareUpdate();
  w->OnViewerUpdate();
  EXPECT_EQ(
      prompts.MessageTexts(),
      QStringList(2, QStringLiteral("\nNo update server is set.\nIt is the setting UPDATE_HOST of section "
                                    "SERVICES in Env_Setup.txt.")));
  // The hint must follow the current language; language 1 is restored right after.
  SetLanguage(0);
  w->OnViewerUpdate();
  EXPECT_TRUE(LastMessage().contains(QStringLiteral("업데이트 서버가 설정되어 있지 않습니다")))
      << LastMessage().toStdString();
  SetLanguage(1);

  // With ver.txt gone, a second Prepare must replace the shown 1.3.9, so Prepare reads the card
  // again each time.
  QFile::remove(home.File(QStringLiteral("card/Setup/ver.txt")));
  w->Prepare();
  EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("firmwareVersion"))->text(),
            QStringLiteral("There is no firmware version."));
}

TEST_F(ProgramInfoTest, HomepageIsOffWithoutAShopPage) {
  auto w = Open(nullptr);
  auto* homepage = w->findChild<QPushButton*>(QStringLiteral("homepage"));
  // Only http and https addresses enable the button, and the tool tip is empty exactly when it is
  // enabled. The final empty case follows an enabled one, so it checks that the button turns off
  // again.
  const struct {
    const char* shopUrl;
    bool enabled;
  } cases[] = {{"", false},
               {"javascript:alert(1)", false},
               {"file:///etc/passwd", false},
               {"https://shop.example/", true},
               {"http://shop.example/a?b=c", true},
               {"", false}};
  for (const auto& c : cases) {
    SetService(service::kShopUrl, QString::fromLatin1(c.shopUrl));
    w->Prepare();
    EXPECT_EQ(homepage->isEnabled(), c.enabled) << c.shopUrl;
    EXPECT_EQ(homepage->toolTip().isEmpty(), c.enabled) << c.shopUrl;
  }
  EXPECT_EQ(homepage->toolTip(),
            QStringLiteral("No shop page is set (SHOP_URL of section SERVICES in Env_Setup.txt)."));
}

TEST_F(ProgramInfoTest, FirmwareUpdateWritesTheCardAndSaysWhichVersion) {
  FtpServerProcess server(home.File(QStringLiteral("server")));
  ASSERT_TRUE(server.Running());
  auto w = Open(&server);
  auto* bar = w->findChild<QProgressBar*>(QStringLiteral("firmwareProgress"));
  int highest = 0;
  // The bar is hidden once the download ends, so the highest value it reached is kept to check
  // that it got to 100.
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { highest = std::max(highest, v); });
  w->OnFirmwareUpdate();
  ASSERT_TRUE(Finish(*w));
  EXPECT_EQ(LastMessage(),
            QStringLiteral("\nFirmware downloading is completed.\nRemove SD memory from PC and insert to "
                           "the black box.\n\n★ Downloaded firmware version: 1.4.0"));
  EXPECT_EQ(TempHome::Read(home.File(QStringLiteral("card/app.bin"))), "new app/ENG");  // English folder
  EXPECT_EQ(highest, 100);
  EXPECT_FALSE(bar->isVisible());

  // The card now holds the server's version: nothing more to fetch.
  home.Write(QStringLiteral("card/Setup/ver.txt"), "1.4.0");
  w->OnFirmwareUpdate();
  ASSERT_TRUE(Finish(*w));
  EXPECT_EQ(LastMessage(), QStringLiteral("\nCurrent Version is new version.\n\n"));
}

// Close, Escape or the window's own close button during a download: the user is asked, and the
// window stays open (and the download runs on) unless the user chooses to stop it.
TEST_F(ProgramInfoTest, ClosingDuringADownloadAsksFirst) {
  // A 48 KiB app.bin, re-signed so its list and signatures match, keeps the slow server busy long
  // enough to try closing mid-transfer.
  home.Write(QStringLiteral("server/download/fw/Kestrivane/ENG/app.bin"), QByteArray(48 << 10, 'a'));
  test::SignFolder(home, QStringLiteral("server/download/fw/Kestrivane/ENG"), QStringLiteral("firmware"),
                   QStringLiteral("1.4.0"), key,
                   {QStringLiteral("app.bin"), QStringLiteral("boot.bin"), QStringLiteral("Zuze.img")});
  FtpServerProcess server(home.File(QStringLiteral("server")), QStringLiteral("slow"));
  ASSERT_TRUE(server.Running());
  auto w = Open(&server);
  w->show();
  const QString card = home.File(QStringLiteral("card"));
  // A hidden *.kvpart file in the card folder shows that a transfer has begun writing, so closing
  // is tried only once data is arriving.
  const auto downloading = [&] {
    return WaitFor([&] { return !QDir(card).entryList({"*.kvpart"}, QDir::Hidden | QDir::Files).isEmpty(); });
  };
  const QString question =
      QStringLiteral("\nDownloading files.\nPlease wait...\n\nStop the download and close this window?");

  w->OnFirmwareUpdate();
  ASSERT_TRUE(w->DownloadBusy());
  // A second update while one runs only shows the wait message.
  w->OnViewerUpdate();
  EXPECT_EQ(LastMessage(), QStringLiteral("\nDownloading files.\nPlease wait...\n\n"));
  ASSERT_TRUE(downloading());

  const struct {
    const char* how;
    std::function<void()> close;
  } ways[] = {
      {"Close", [&] { w->OnClose(); }},
      {"Escape", [&] { QTest::keyClick(w.get(), Qt::Key_Escape); }},
      {"the title bar", [&] { w->close(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    // Answer 0 is Cancel; every way of closing must ask, keep the window shown and leave the
    // download running.
    prompts.messageAnswers = {0};  // Cancel: keep downloading
    way.close();
    EXPECT_EQ(LastMessage(), question);
    EXPECT_TRUE(prompts.asked.back().message.confirm);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->DownloadBusy());
  }

  // Kept on, the download ends as usual.
  ASSERT_TRUE(Finish(*w));
  EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("\nFirmware downloading is completed.")))
      << LastMessage().toStdString();
  EXPECT_EQ(TempHome::Read(home.File(QStringLiteral("card/app.bin"))), QByteArray(48 << 10, 'a'));

  // OK stops it: the card keeps what it had, nothing is left over, and the window closes.
  home.Write(QStringLiteral("card/app.bin"), "old app");
  w->OnFirmwareUpdate();
  ASSERT_TRUE(downloading());
  // Counted before the close so the checks below prove that exactly one message, the question,
  // follows.
  const int messages = static_cast<int>(prompts.MessageTexts().size());
  prompts.messageAnswers = {1};
  QTest::keyClick(w.get(), Qt::Key_Escape);
  EXPECT_EQ(prompts.MessageTexts().size(), messages + 1);
  EXPECT_EQ(LastMessage(), question);
  EXPECT_FALSE(w->DownloadBusy());
  EXPECT_TRUE(WaitFor([&] { return !w->isVisible(); }));
  EXPECT_EQ(w->result(), QDialog::Rejected);
  EXPECT_EQ(prompts.MessageTexts().size(), messages + 1) << "a download the user stopped says nothing more";
  // No partial file remains: only the three firmware files from the earlier download; Setup is a
  // folder and not listed.
  EXPECT_EQ(QDir(card).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"app.bin", "boot.bin", "Zuze.img"}));
  EXPECT_EQ(TempHome::Read(home.File(QStringLiteral("card/app.bin"))), "old app");
}

TEST_F(ProgramInfoTest, AStalledServerEndsWithTheFailureMessage) {
  FtpServerProcess server(home.File(QStringLiteral("server")), QStringLiteral("stall"));
  ASSERT_TRUE(server.Running());
  auto w = Open(&server);
  w->OnFirmwareUpdate();
  ASSERT_TRUE(Finish(*w));
  EXPECT_EQ(LastMessage(), QStringLiteral("\nDownloading is failed.\nPlease retry downloading.\n\n"));
  // The failed download must leave the card's old boot.bin in place.
  EXPECT_EQ(TempHome::Read(home.File(QStringLiteral("card/boot.bin"))), "old boot");
}

TEST_F(ProgramInfoTest, TheDownloadedViewerStartsOnlyVerifiedAndAgreedTo) {
  const QByteArray program = "#!/bin/sh\nexit 0\n";
  const QString folder = QStringLiteral("server/download/viewer/Kestrivane/ENG");
  home.Write(folder + QStringLiteral("/Kestrivane"), program);
  test::SignFolder(home, folder, QStringLiteral("viewer"), QStringLiteral("2.8.1"), key,
                   {QStringLiteral("Kestrivane")});
  FtpServerProcess server(home.File(QStringLiteral("server")));
  ASSERT_TRUE(server.Running());
  // keySet keeps Open from writing the test key, so the first attempt runs with the empty key set
  // just below.
  keySet = true;
  SetService(service::kUpdatePublicKey, QString(""));
  auto w = Open(&server);
  const QString path = DataPath(QStringLiteral("SW/Kestrivane"));

  // No key set: refused, nothing kept, and the user is told why.
  w->OnViewerUpdate();
  ASSERT_TRUE(Finish(*w));
  EXPECT_EQ(LastMessage(),
            QStringLiteral("\nThe update was refused.\nNothing of it was kept.\n\nNo key for checking "
                           "updates is set (UPDATE_PUBLIC_KEY)."));
  EXPECT_FALSE(QFile::exists(path));

  // Signed by another key.
  TestKey other;
  // A valid key that did not sign the folder must get the signature text, not the no-key text.
  SetService(service::kUpdatePublicKey, other.PublicBase64());
  w->OnViewerUpdate();
  ASSERT_TRUE(Finish(*w));
  EXPECT_TRUE(LastMessage().endsWith(QStringLiteral("Its signature does not match.")))
      << LastMessage().toStdString();
  EXPECT_FALSE(QFile::exists(path));

  SetService(service::kUpdatePublicKey, key.PublicBase64());
  // The same update runs twice and must complete both times; only answer 1 may add the kept path
  // to `started`.
  for (const int answer : {0, 1}) {  // Cancel keeps the running viewer; OK starts the new one
    prompts.messageAnswers = {answer};
    w->OnViewerUpdate();
    ASSERT_TRUE(Finish(*w));
    EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("\nViewer downloading is completed.")));
    EXPECT_TRUE(LastMessage().endsWith(QStringLiteral("★ Downloaded viewer version: 2.8.1")));
    EXPECT_TRUE(prompts.asked.back().message.confirm);
    // Gives the window time to act on the answer before `started` is compared.
    QTest::qWait(500);
    EXPECT_EQ(started, answer == 1 ? QStringList{path} : QStringList{});
  }
  EXPECT_TRUE(QFileInfo(path).isExecutable());
}

// The card's version file is outside input: markup in it is shown as written (never a picture
// loaded from this computer), and a FIFO in its place is never opened.
TEST_F(ProgramInfoTest, AHostileVersionFileNeitherLoadsALocalFileNorBlocks) {
  // Either ver.txt holds an img tag naming a FIFO, or ver.txt is itself a FIFO; opening a FIFO for
  // reading would block until a writer comes, and the trap records any open.
  const QString verTxt = home.File(QStringLiteral("card/Setup/ver.txt"));
  struct Case {
    const char* what;
    bool verIsFifo;
    QString shown;  // empty: the trap's path in markup, as written
  };
  const Case cases[] = {
      {"markup pointing at a FIFO", false, {}},
      {"ver.txt itself a FIFO", true, GetText(kTextProgramInfo, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(verTxt);
    // In the FIFO case the trap takes the place of ver.txt, removed just above; otherwise it sits
    // at a separate path named by the markup.
    const QString trapPath = c.verIsFifo ? verTxt : home.File(QStringLiteral("trap"));
    QFile::remove(trapPath);
    test::FifoTrap trap(trapPath);
    ASSERT_TRUE(trap.Made());
    const QString markup = QStringLiteral("<img src=\"%1\">").arg(trapPath);
    if (!c.verIsFifo) home.Write(QStringLiteral("card/Setup/ver.txt"), markup.toUtf8());

    auto w = Open(nullptr);
    // Painting is where a rich-text label would load its image, so grab forces it before the trap
    // is checked.
    w->grab();  // lays out and paints every label
    auto* label = w->findChild<QLabel*>(QStringLiteral("firmwareVersion"));
    // Markup must appear exactly as written; a FIFO version file gives entry 9 of the program-info
    // text table instead.
    EXPECT_EQ(label->text(), c.shown.isEmpty() ? markup : c.shown);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_FALSE(trap.Opened());
  }
}

}  // namespace
}  // namespace kv

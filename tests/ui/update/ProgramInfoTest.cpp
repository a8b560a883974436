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

class ProgramInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLanguage(1);
    qputenv("KESTRIVANE_ONLINE", "1");
    test::WriteServerTree(home, QStringLiteral("server"), QStringLiteral("1.4.0"), QStringLiteral("2.8.1"));
    home.Write(QStringLiteral("card/Setup/ver.txt"), "1.3.9");
    home.Write(QStringLiteral("card/app.bin"), "old app");
    home.Write(QStringLiteral("card/boot.bin"), "old boot");
  }
  void TearDown() override {
    qputenv("KESTRIVANE_ONLINE", "0");
    SetLanguage(0);
  }

  // The window opened as INFO opens it, pointed at `server` (or at no host).
  std::unique_ptr<CProgramInfo> Open(const FtpServerProcess* server) {
    CBIniFile(SettingsFilePath()).WriteString(QLatin1String(kServicesSection), QLatin1String(service::kUpdateHost),
                                              server ? server->Host() : QString(""));
    auto window = std::make_unique<CProgramInfo>(sd, [this](const QString& p) { started << p; });
    window->Prepare();
    if (server) {
      FtpServer s = UpdateServerFromSettings();
      s.stallSeconds = 2;
      window->SetServer(s);
    }
    return window;
  }

  bool Finish(CProgramInfo& w) { return WaitFor([&] { return !w.DownloadBusy(); }, 15000); }
  QString LastMessage() const { return prompts.MessageTexts().value(prompts.MessageTexts().size() - 1); }

  TempHome home;
  DrivesOverride drives{QStringLiteral("E=") + home.File(QStringLiteral("card"))};
  ScriptedPrompts prompts;
  ScopedPrompts scope{prompts};
  SdDiscovery sd;
  QStringList started;
};

TEST_F(ProgramInfoTest, OpeningShowsBothVersionsAndWithoutAServerBothUpdatesSayNoInternet) {
  auto w = Open(nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Kestrivane"));
  EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("viewerVersion"))->text(), QStringLiteral("2.7.0"));
  EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("firmwareVersion"))->text(), QStringLiteral("1.3.9"));
  EXPECT_EQ(sd.sdDrive, 'E');
  w->OnFirmwareUpdate();
  w->OnViewerUpdate();
  EXPECT_EQ(prompts.MessageTexts(), QStringList(2, QStringLiteral("\nCan't connect internet.\nPlease check internet.\n\n")));

  QFile::remove(home.File(QStringLiteral("card/Setup/ver.txt")));
  w->Prepare();
  EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("firmwareVersion"))->text(),
            QStringLiteral("There is no firmware version."));
}

TEST_F(ProgramInfoTest, FirmwareUpdateWritesTheCardAndSaysWhichVersion) {
  FtpServerProcess server(home.File(QStringLiteral("server")));
  ASSERT_TRUE(server.Running());
  auto w = Open(&server);
  auto* bar = w->findChild<QProgressBar*>(QStringLiteral("firmwareProgress"));
  int highest = 0;
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { highest = std::max(highest, v); });
  w->OnFirmwareUpdate();
  ASSERT_TRUE(Finish(*w));
  EXPECT_EQ(LastMessage(), QStringLiteral("\nFirmware downloading is completed.\nRemove SD memory from PC and insert to "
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

TEST_F(ProgramInfoTest, SecondPressWaitsAndCloseCancelsWithoutALeftover) {
  home.Write(QStringLiteral("server/download/fw/Kestrivane/ENG/app.bin"), QByteArray(2 << 20, 'a'));
  FtpServerProcess server(home.File(QStringLiteral("server")), QStringLiteral("slow"));
  ASSERT_TRUE(server.Running());
  auto w = Open(&server);
  w->OnFirmwareUpdate();
  ASSERT_TRUE(w->DownloadBusy());
  w->OnViewerUpdate();
  EXPECT_EQ(LastMessage(), QStringLiteral("\nDownloading files.\nPlease wait...\n\n"));
  ASSERT_TRUE(WaitFor([&] { return !QDir(home.File(QStringLiteral("card"))).entryList({"*.kvpart"}, QDir::Hidden | QDir::Files).isEmpty(); }));
  const int messages = static_cast<int>(prompts.MessageTexts().size());
  w->OnClose();
  EXPECT_FALSE(w->DownloadBusy());
  EXPECT_EQ(w->result(), QDialog::Rejected);
  QCoreApplication::processEvents();
  EXPECT_EQ(prompts.MessageTexts().size(), messages) << "a cancelled download says nothing";
  EXPECT_EQ(QDir(home.File(QStringLiteral("card"))).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"app.bin", "boot.bin"}));
  EXPECT_EQ(TempHome::Read(home.File(QStringLiteral("card/app.bin"))), "old app");
}

TEST_F(ProgramInfoTest, AStalledServerEndsWithTheFailureMessage) {
  FtpServerProcess server(home.File(QStringLiteral("server")), QStringLiteral("stall"));
  ASSERT_TRUE(server.Running());
  auto w = Open(&server);
  w->OnFirmwareUpdate();
  ASSERT_TRUE(Finish(*w));
  EXPECT_EQ(LastMessage(), QStringLiteral("\nDownloading is failed.\nPlease retry downloading.\n\n"));
  EXPECT_EQ(TempHome::Read(home.File(QStringLiteral("card/boot.bin"))), "old boot");
}

TEST_F(ProgramInfoTest, TheDownloadedViewerStartsOnlySignedAndAgreedTo) {
  const QByteArray program = "#!/bin/sh\nexit 0\n";
  home.Write(QStringLiteral("server/download/viewer/Kestrivane/ENG/Kestrivane"), program);
  FtpServerProcess server(home.File(QStringLiteral("server")));
  ASSERT_TRUE(server.Running());
  auto w = Open(&server);
  const QString path = DataPath(QStringLiteral("SW/Kestrivane"));

  // No key set: kept, not started, and the user is told why.
  w->OnViewerUpdate();
  ASSERT_TRUE(Finish(*w));
  EXPECT_TRUE(LastMessage().contains(QStringLiteral("No key for checking viewer updates is set."))) << LastMessage().toStdString();
  EXPECT_TRUE(LastMessage().contains(path));
  EXPECT_EQ(TempHome::Read(path), program);

  TestKey key;
  CBIniFile(SettingsFilePath())
      .WriteString(QLatin1String(kServicesSection), QLatin1String(service::kUpdatePublicKey), key.PublicBase64());
  home.Write(QStringLiteral("server/download/viewer/Kestrivane/ENG/Kestrivane.sig"), key.Sign(program));
  for (const int answer : {0, 1}) {  // Cancel keeps the running viewer; OK starts the new one
    prompts.messageAnswers = {answer};
    w->OnViewerUpdate();
    ASSERT_TRUE(Finish(*w));
    EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("\nViewer downloading is completed.")));
    EXPECT_TRUE(LastMessage().endsWith(QStringLiteral("★ Downloaded viewer version: 2.8.1")));
    EXPECT_TRUE(prompts.asked.back().message.confirm);
    QTest::qWait(500);
    EXPECT_EQ(started, answer == 1 ? QStringList{path} : QStringList{});
  }
  EXPECT_TRUE(QFileInfo(path).isExecutable());
}

// The card's version file is outside input: markup in it is shown as written (never a picture
// loaded from this computer), and a FIFO in its place is never opened.
TEST_F(ProgramInfoTest, AHostileVersionFileNeitherLoadsALocalFileNorBlocks) {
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
    const QString trapPath = c.verIsFifo ? verTxt : home.File(QStringLiteral("trap"));
    QFile::remove(trapPath);
    test::FifoTrap trap(trapPath);
    ASSERT_TRUE(trap.Made());
    const QString markup = QStringLiteral("<img src=\"%1\">").arg(trapPath);
    if (!c.verIsFifo) home.Write(QStringLiteral("card/Setup/ver.txt"), markup.toUtf8());

    auto w = Open(nullptr);
    w->grab();  // lays out and paints every label
    auto* label = w->findChild<QLabel*>(QStringLiteral("firmwareVersion"));
    EXPECT_EQ(label->text(), c.shown.isEmpty() ? markup : c.shown);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_FALSE(trap.Opened());
  }
}

}  // namespace
}  // namespace kv

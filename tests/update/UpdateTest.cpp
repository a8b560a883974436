// Version check and update against a real local FTP server.
#include "update/FtpClient.h"
#include "update/Signature.h"
#include "update/UpdateJobs.h"
#include "update/UpdateRules.h"

#include "support/TempDir.h"
#include "update/FtpFixture.h"
#include "update/TestKey.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <thread>

namespace kv {
namespace {

using test::FtpServerProcess;
using test::TempHome;
using test::TestKey;

TEST(UpdateRulesTest, ListedNamesBecomePlainBaseNamesOrAreSkipped) {
  const struct {
    QByteArray listed;
    const char* name;  // null: skipped
  } cases[] = {
      {"app.bin", "app.bin"},   {"app.bin\r", "app.bin"}, {"../x", nullptr},   {"a/b", nullptr},
      {"..\\boot.bin", nullptr}, {"", nullptr},           {".", nullptr},      {"..", nullptr},
      {QByteArray("a\0b", 3), nullptr}, {"Zuze\x01.img", nullptr}, {"tab\tname", nullptr},
      {"\xff\xfe", nullptr},     {"버전.txt", "버전.txt"},   {"..hidden", "..hidden"},
  };
  for (const auto& c : cases) {
    const std::optional<QString> name = PlainBaseName(c.listed);
    EXPECT_EQ(name.has_value(), c.name != nullptr) << c.listed.toHex().constData();
    if (name && c.name) {
      EXPECT_EQ(*name, QString::fromUtf8(c.name));
    }
  }
}

TEST(UpdateRulesTest, MarkersFoldersAndVersions) {
  EXPECT_EQ(FirmwareMarkerVersion(QStringLiteral("Kestrivane_FW_1.2.3.txt")), QStringLiteral("1.2.3"));
  EXPECT_TRUE(IsFirmwareMarker(QStringLiteral("Kestrivane_FW_1.2.3.txt")));
  EXPECT_EQ(ViewerMarkerVersion(QStringLiteral("A_Kestrivane_Viewer_2.8.1.txt")), QStringLiteral("2.8.1"));
  EXPECT_FALSE(IsViewerMarker(QStringLiteral("Kestrivane")));
  for (const char* name : {"app.bin", "boot.bin", "Zuze.img", "myapp"}) EXPECT_TRUE(IsFirmwareFile(name)) << name;
  EXPECT_FALSE(IsFirmwareFile(QStringLiteral("readme.txt")));
  EXPECT_EQ(FirmwareFolder(0), QStringLiteral("/download/fw/Kestrivane"));
  EXPECT_EQ(FirmwareFolder(1), QStringLiteral("/download/fw/Kestrivane/ENG"));
  EXPECT_EQ(ViewerFolder(1), QStringLiteral("/download/viewer/Kestrivane/ENG"));
  EXPECT_TRUE(CardVersionIsCurrent(QStringLiteral("1.2.3 build 7\n"), QStringLiteral("1.2.3")));
  EXPECT_FALSE(CardVersionIsCurrent(QString(), QString()));  // no card version: always update
  EXPECT_TRUE(ViewerVersionIsCurrent(QStringLiteral("2.7.0"), QStringLiteral("2.7.0")));
}

TEST(SignatureTest, GoodBadMissingAndNoKey) {
  TempHome home;
  TestKey key, other;
  const QByteArray program = "#!/bin/sh\necho new viewer\n";
  const QString path = home.Write(QStringLiteral("SW/Kestrivane"), program);
  EXPECT_EQ(VerifyDetachedSignature(path, key.PublicBase64()), SignatureCheck::Missing);
  home.Write(QStringLiteral("SW/Kestrivane.sig"), key.Sign(program));
  EXPECT_EQ(VerifyDetachedSignature(path, key.PublicBase64()), SignatureCheck::Good);
  home.Write(QStringLiteral("SW/Kestrivane.sig"), key.Sign(program).toBase64() + "\n");  // as text
  EXPECT_EQ(VerifyDetachedSignature(path, key.PublicBase64()), SignatureCheck::Good);
  EXPECT_EQ(VerifyDetachedSignature(path, other.PublicBase64()), SignatureCheck::Bad);
  EXPECT_EQ(VerifyDetachedSignature(path, QString()), SignatureCheck::NoKey);
  EXPECT_EQ(VerifyDetachedSignature(path, QStringLiteral("not a key")), SignatureCheck::NoKey);
  home.Write(QStringLiteral("SW/Kestrivane"), program + "tampered");
  EXPECT_EQ(VerifyDetachedSignature(path, key.PublicBase64()), SignatureCheck::Bad);
  home.Write(QStringLiteral("SW/Kestrivane.sig"), "short");
  EXPECT_EQ(VerifyDetachedSignature(path, key.PublicBase64()), SignatureCheck::Bad);
}

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FtpServerProcess::Python().isEmpty()) GTEST_SKIP() << "python3-pyftpdlib is needed";
    test::WriteServerTree(home, QStringLiteral("server"), QStringLiteral("1.4.0"), QStringLiteral("2.8.1"));
    card = home.File(QStringLiteral("card"));
    home.Write(QStringLiteral("card/app.bin"), "old app");
    home.Write(QStringLiteral("card/boot.bin"), "old boot");
    home.Write(QStringLiteral("card/Verizivi/keep.mp4"), "recording");
  }

  FtpServer Server(const FtpServerProcess& process) const {
    FtpServer s;
    s.host = process.Host();
    s.user = QStringLiteral("fenmo");
    s.password = QStringLiteral("vaske2718");
    s.stallSeconds = 2;
    s.connectSeconds = 5;
    return s;
  }

  // Every file under `folder`, relative, with its bytes.
  static std::map<QString, QByteArray> Tree(const QString& folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      files[QDir(folder).relativeFilePath(path)] = TempHome::Read(path);
    }
    return files;
  }

  TempHome home;
  QString card;
  std::atomic<bool> cancel{false};
  std::vector<int> progress;
  UpdateProgress onProgress = [this](int p) { progress.push_back(p); };
};

TEST_F(UpdateTest, FirmwareOfTheSameVersionWritesNothing) {
  FtpServerProcess server(home.File(QStringLiteral("server")));
  ASSERT_TRUE(server.Running());
  const auto before = Tree(card);
  const UpdateOutcome out = RunFirmwareUpdate(Server(server), 0, card, QStringLiteral("1.4.0\r\n"), cancel, onProgress);
  EXPECT_EQ(out.end, UpdateEnd::VersionIsCurrent);
  EXPECT_EQ(out.version, QStringLiteral("1.4.0"));
  EXPECT_EQ(Tree(card), before);
  EXPECT_TRUE(progress.empty());
}

TEST_F(UpdateTest, NewerFirmwareReplacesTheCardsFilesWithProgress) {
  FtpServerProcess server(home.File(QStringLiteral("server")));
  ASSERT_TRUE(server.Running());
  for (const int language : {0, 1}) {
    progress.clear();
    const UpdateOutcome out = RunFirmwareUpdate(Server(server), language, card, QStringLiteral("1.3.9"), cancel, onProgress);
    ASSERT_EQ(out.end, UpdateEnd::Done) << language;
    EXPECT_EQ(out.version, QStringLiteral("1.4.0"));
    const QByteArray eng = language == 1 ? "/ENG" : "";
    EXPECT_EQ(Tree(card), (std::map<QString, QByteArray>{{"app.bin", "new app" + eng},
                                                         {"boot.bin", "new boot" + eng},
                                                         {"Zuze.img", "new image" + eng},
                                                         {"Verizivi/keep.mp4", "recording"}}));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 10);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  }
}

TEST_F(UpdateTest, MissingAppBinKeepsTheOldFirmware) {
  QFile::remove(home.File(QStringLiteral("server/download/fw/Kestrivane/app.bin")));
  FtpServerProcess server(home.File(QStringLiteral("server")));
  ASSERT_TRUE(server.Running());
  const auto before = Tree(card);
  EXPECT_EQ(RunFirmwareUpdate(Server(server), 0, card, QString(), cancel, onProgress).end, UpdateEnd::Failed);
  EXPECT_EQ(Tree(card), before);
}

TEST_F(UpdateTest, HostileListedNamesNeverLeaveTheCardFolder) {
  FtpServerProcess server(home.File(QStringLiteral("server")), QStringLiteral("hostile"));
  ASSERT_TRUE(server.Running());
  const auto outside = Tree(home.Path() + QStringLiteral("/server"));
  const UpdateOutcome out = RunFirmwareUpdate(Server(server), 0, card, QString(), cancel, onProgress);
  EXPECT_EQ(out.end, UpdateEnd::Done);
  EXPECT_EQ(Tree(card).size(), 4u);
  EXPECT_EQ(Tree(home.Path() + QStringLiteral("/server")), outside);
  EXPECT_FALSE(QFile::exists(home.File(QStringLiteral("app.bin"))));
  EXPECT_FALSE(QFile::exists(home.File(QStringLiteral("boot.bin"))));
}

TEST_F(UpdateTest, CancelledDownloadLeavesNoPartialFile) {
  home.Write(QStringLiteral("server/download/fw/Kestrivane/app.bin"), QByteArray(2 << 20, 'a'));
  FtpServerProcess server(home.File(QStringLiteral("server")), QStringLiteral("slow"));
  ASSERT_TRUE(server.Running());
  const auto before = Tree(card);
  std::thread stopper([&] {
    // Cancelled while the slow transfer is under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    cancel = true;
  });
  const UpdateOutcome out = RunFirmwareUpdate(Server(server), 0, card, QString(), cancel, onProgress);
  stopper.join();
  EXPECT_EQ(out.end, UpdateEnd::Cancelled);
  EXPECT_EQ(Tree(card), before);
}

TEST_F(UpdateTest, AServerThatStopsAnsweringTimesOut) {
  FtpServerProcess server(home.File(QStringLiteral("server")), QStringLiteral("stall"));
  ASSERT_TRUE(server.Running());
  const auto before = Tree(card);
  const UpdateOutcome out = RunFirmwareUpdate(Server(server), 0, card, QString(), cancel, onProgress);
  EXPECT_EQ(out.end, UpdateEnd::Failed);
  EXPECT_TRUE(out.timedOut);
  EXPECT_EQ(Tree(card), before);
}

TEST_F(UpdateTest, NoHostOrAWrongPasswordCannotConnect) {
  FtpServerProcess server(home.File(QStringLiteral("server")));
  ASSERT_TRUE(server.Running());
  FtpServer s = Server(server);
  s.password = QStringLiteral("wrong");
  EXPECT_EQ(RunFirmwareUpdate(s, 0, card, QString(), cancel, onProgress).end, UpdateEnd::CannotConnect);
  s.host.clear();
  EXPECT_EQ(RunViewerUpdate(s, 0, home.File(QStringLiteral("SW")), QStringLiteral("2.7.0"), QString(), cancel,
                            onProgress)
                .end,
            UpdateEnd::CannotConnect);
  s.host = QStringLiteral("127.0.0.1/evil?x");
  EXPECT_EQ(RunFirmwareUpdate(s, 0, card, QString(), cancel, onProgress).end, UpdateEnd::CannotConnect);
}

TEST_F(UpdateTest, TheViewerStartsOnlyWithAGoodSignature) {
  TestKey key, other;
  const QByteArray program = "#!/bin/sh\nexit 0\n";
  const QString folder = QStringLiteral("server/download/viewer/Kestrivane/");
  home.Write(folder + QStringLiteral("Kestrivane"), program);
  FtpServerProcess server(home.File(QStringLiteral("server")));
  ASSERT_TRUE(server.Running());
  const QString sw = home.File(QStringLiteral("SW"));
  const auto run = [&](const QString& running) {
    return RunViewerUpdate(Server(server), 0, sw, running, key.PublicBase64(), cancel, onProgress);
  };

  EXPECT_EQ(run(QStringLiteral("2.8.1")).end, UpdateEnd::VersionIsCurrent);
  EXPECT_FALSE(QDir(sw).exists() && !QDir(sw).isEmpty());

  UpdateOutcome out = run(QStringLiteral("2.7.0"));  // no signature on the server
  EXPECT_EQ(out.end, UpdateEnd::Unverified);
  EXPECT_EQ(out.signature, SignatureCheck::Missing);
  EXPECT_EQ(out.version, QStringLiteral("2.8.1"));
  EXPECT_EQ(TempHome::Read(out.programPath), program);
  EXPECT_FALSE(QFileInfo(out.programPath).isExecutable());

  home.Write(folder + QStringLiteral("Kestrivane.sig"), other.Sign(program));
  out = run(QStringLiteral("2.7.0"));
  EXPECT_EQ(out.signature, SignatureCheck::Bad);
  EXPECT_FALSE(QFileInfo(out.programPath).isExecutable());

  home.Write(folder + QStringLiteral("Kestrivane.sig"), key.Sign(program));
  progress.clear();
  out = run(QStringLiteral("2.7.0"));
  EXPECT_EQ(out.end, UpdateEnd::Done);
  EXPECT_TRUE(QFileInfo(out.programPath).isExecutable());
  EXPECT_EQ(out.programPath, sw + QStringLiteral("/Kestrivane"));
  EXPECT_EQ(progress.front(), 30);
  EXPECT_EQ(progress.back(), 100);
  EXPECT_EQ(QDir(sw).entryList(QDir::Files | QDir::Hidden), (QStringList{"Kestrivane", "Kestrivane.sig"}));
}

}  // namespace
}  // namespace kv

// Version check and update against a real local FTP server.
#include "update/FtpClient.h"
#include "update/Release.h"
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

#include <functional>
#include <map>
#include <thread>

namespace kv {
namespace {

using test::FtpServerProcess;
using test::TempHome;
using test::TestKey;

// A listed name is taken only when it is one plain file name: a trailing CR is dropped, and
// anything with a slash or backslash, a NUL or other control character, invalid UTF-8, or that is
// empty, "." or ".." is refused. "..hidden" and non-ASCII names pass.
TEST(UpdateRulesTest, ListedNamesBecomePlainBaseNamesOrAreSkipped) {
  const struct {
    QByteArray listed;
    const char* name;  // null: skipped
  } cases[] = {
      {"app.bin", "app.bin"},
      {"app.bin\r", "app.bin"},
      {"../x", nullptr},
      {"a/b", nullptr},
      {"..\\boot.bin", nullptr},
      {"", nullptr},
      {".", nullptr},
      {"..", nullptr},
      {QByteArray("a\0b", 3), nullptr},
      {"Zuze\x01.img", nullptr},
      {"tab\tname", nullptr},
      {"\xff\xfe", nullptr},
      {"버전.txt", "버전.txt"},
      {"..hidden", "..hidden"},
  };
  for (const auto& c : cases) {
    const std::optional<QString> name = PlainBaseName(c.listed);
    // Printed as hex because several inputs hold control bytes that would not show.
    EXPECT_EQ(name.has_value(), c.name != nullptr) << c.listed.toHex().constData();
    if (name && c.name) {
      EXPECT_EQ(*name, QString::fromUtf8(c.name));
    }
  }
}

// Marker names carry the version after a fixed prefix; folder index 0 is the Korean folder and 1
// adds /ENG.
TEST(UpdateRulesTest, MarkersAndFolders) {
  EXPECT_EQ(FirmwareMarkerVersion(QStringLiteral("Kestrivane_FW_1.2.3.txt")), QStringLiteral("1.2.3"));
  EXPECT_TRUE(IsFirmwareMarker(QStringLiteral("Kestrivane_FW_1.2.3.txt")));
  EXPECT_EQ(ViewerMarkerVersion(QStringLiteral("A_Kestrivane_Viewer_2.8.1.txt")), QStringLiteral("2.8.1"));
  EXPECT_FALSE(IsViewerMarker(QStringLiteral("Kestrivane")));
  EXPECT_EQ(FirmwareFolder(0), QStringLiteral("/download/fw/Kestrivane"));
  EXPECT_EQ(FirmwareFolder(1), QStringLiteral("/download/fw/Kestrivane/ENG"));
  EXPECT_EQ(ViewerFolder(1), QStringLiteral("/download/viewer/Kestrivane/ENG"));
}

// Only the three exact names count; names that merely start or end with one of them, signatures
// and lists do not.
TEST(UpdateRulesTest, OnlyTheNamesTheCameraInstallsAreFirmware) {
  for (const char* name : {"app.bin", "boot.bin", "Zuze.img"}) EXPECT_TRUE(IsFirmwareFile(name)) << name;
  for (const char* name : {"autorun_app.sh", "myapp", "app.bin.sig", "boot.bin.bak", "Zuze.img.sh",
                           "readme.txt", "release.txt", "xapp.bin"})
    EXPECT_FALSE(IsFirmwareFile(name)) << name;
}

// Versions are compared field by field as numbers, so 1.10.0 is newer than 1.9.0, and a missing
// field counts as 0. An empty or unreadable version in use lets any valid server version through,
// while an invalid server version is never taken. A leading V is accepted on both sides.
TEST(UpdateRulesTest, OnlyANewerVersionIsTaken) {
  const struct {
    const char* inUse;
    const char* server;
    bool card;    // the card's ver.txt against the firmware's version
    bool viewer;  // the running viewer against the viewer's version
  } cases[] = {
      {"1.3.9", "1.4.0", true, true},
      {"1.4.0", "1.4.0", false, false},
      {"1.4.1", "1.4.0", false, false},  // a downgrade
      {"1.9.0", "1.10.0", true, true},   // by number, not by text
      {"2.7.0", "2.6.99", false, false},
      {"1.4", "1.4.0", false, false},              // a missing field is 0
      {"1.3.9 build 7\r\n", "1.4.0", true, true},  // the card's first 5 characters
      {"", "1.4.0", true, true},                   // no version in use: any valid one is taken
      {"abc", "1.4.0", true, true},                // nor one that is not a version
      {"V1.23 2026-11-02", "V1.24", true, true},   // the camera's own way of writing them
      {"V1.23", "1.23", false, false},
      {"1.3.9", "", false, false},  // the server's must be a version
      {"1.3.9", "1.4.x", false, false},
      {"1.3.9", "-1.4", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CardNeedsVersion(QString::fromUtf8(c.inUse), QString::fromUtf8(c.server)), c.card)
        << c.inUse << " → " << c.server;
    EXPECT_EQ(ViewerNeedsVersion(QString::fromUtf8(c.inUse), QString::fromUtf8(c.server)), c.viewer)
        << c.inUse << " → " << c.server;
  }
}

TEST(ReleaseListTest, OnlyAWellFormedListIsRead) {
  // 64 hex characters, the length of a SHA-256 digest written in hex.
  const QByteArray digest(64, 'a');
  const QByteArray good = "kestrivane-release 1\nkind firmware\nversion 1.4.0\nfile app.bin 12 " + digest +
                          "\nfile boot.bin 0 " + digest + "\n";
  const std::optional<ReleaseList> list = ParseReleaseList(good);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->kind, QStringLiteral("firmware"));
  EXPECT_EQ(list->version, QStringLiteral("1.4.0"));
  ASSERT_EQ(list->files.size(), 2u);
  EXPECT_EQ(list->Find(QStringLiteral("app.bin"))->size, 12);
  EXPECT_EQ(list->Find(QStringLiteral("app.bin"))->sha256, QByteArray::fromHex(digest));
  // Writing the parsed list back must give the same bytes, which SignFolder relies on when it
  // signs the written text.
  EXPECT_EQ(WriteReleaseList(*list), good);
  QByteArray crlf = good;
  EXPECT_TRUE(ParseReleaseList(crlf.replace("\n", "\r\n")));

  // Each text breaks one rule: empty, another format number, a missing header line, a repeated
  // version or file, a path in a name, a negative or non-numeric size, a digest that is short or
  // not hex, a missing digest, or an unknown line.
  const QByteArray bad[] = {
      "",
      "kestrivane-release 2\nkind firmware\nversion 1.4.0\n",
      "kind firmware\nversion 1.4.0\n",
      "kestrivane-release 1\nversion 1.4.0\n",
      "kestrivane-release 1\nkind firmware\n",
      "kestrivane-release 1\nkind firmware\nversion 1.4.0\nversion 1.5.0\n",
      "kestrivane-release 1\nkind firmware\nversion 1.4.0\nfile app.bin 12 " + digest + "\nfile app.bin 12 " +
          digest,
      "kestrivane-release 1\nkind firmware\nversion 1.4.0\nfile ../app.bin 12 " + digest,
      "kestrivane-release 1\nkind firmware\nversion 1.4.0\nfile app.bin -1 " + digest,
      "kestrivane-release 1\nkind firmware\nversion 1.4.0\nfile app.bin 12x " + digest,
      "kestrivane-release 1\nkind firmware\nversion 1.4.0\nfile app.bin 12 " + QByteArray(63, 'a'),
      "kestrivane-release 1\nkind firmware\nversion 1.4.0\nfile app.bin 12 " + QByteArray(64, 'g'),
      "kestrivane-release 1\nkind firmware\nversion 1.4.0\nfile app.bin 12\n",
      "kestrivane-release 1\nkind firmware\nversion 1.4.0\nrun sh -c reboot\n",
  };
  for (const QByteArray& text : bad) EXPECT_FALSE(ParseReleaseList(text)) << text.constData();
}

// The signature sits beside the file as its name plus .sig, either raw or as Base64 text. A key
// that is empty or unreadable gives NoKey, while a readable key that does not match gives Bad.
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
  // Appending to the program after signing makes the same signature fail.
  home.Write(QStringLiteral("SW/Kestrivane"), program + "tampered");
  EXPECT_EQ(VerifyDetachedSignature(path, key.PublicBase64()), SignatureCheck::Bad);
  // A signature file of the wrong length is Bad, not Missing.
  home.Write(QStringLiteral("SW/Kestrivane.sig"), "short");
  EXPECT_EQ(VerifyDetachedSignature(path, key.PublicBase64()), SignatureCheck::Bad);
}

// Each test gets a fresh server tree signed with `key`, a card with old app.bin and boot.bin plus
// a recording in a subfolder that no update may touch, and a not-yet-created SW folder for the
// viewer.
class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a python that imports pyftpdlib no server can start, so every test of this fixture
    // is skipped instead of failing.
    if (FtpServerProcess::Python().isEmpty()) GTEST_SKIP() << "python3-pyftpdlib is needed";
    test::WriteServerTree(home, QStringLiteral("server"), QStringLiteral("1.4.0"), QStringLiteral("2.8.1"),
                          &key);
    card = home.File(QStringLiteral("card"));
    home.Write(QStringLiteral("card/app.bin"), "old app");
    home.Write(QStringLiteral("card/boot.bin"), "old boot");
    home.Write(QStringLiteral("card/Verizivi/keep.mp4"), "recording");
  }

  // The short stall and connect times keep the timeout tests quick; the wrong-password test
  // changes only the password, so these credentials are the ones the server accepts.
  FtpServer Server(const FtpServerProcess& process) const {
    FtpServer s;
    s.host = process.Host();
    s.user = QStringLiteral("fenmo");
    s.password = QStringLiteral("vaske2718");
    s.stallSeconds = 2;
    s.connectSeconds = 5;
    return s;
  }

  UpdateOutcome Firmware(const FtpServerProcess& process,
                         const QString& cardVersion = QStringLiteral("1.3.9"),
                         const UpdateLimits& limits = {}) {
    // Language 0, so the firmware comes from the Korean folder; the default 1.3.9 is older than
    // the server's 1.4.0.
    return RunFirmwareUpdate(Server(process), 0, card, cardVersion, key.PublicBase64(), cancel, onProgress,
                             limits);
  }
  UpdateOutcome Viewer(const FtpServerProcess& process, const QString& running = QStringLiteral("2.7.0"),
                       const UpdateLimits& limits = {}) {
    // The default running version 2.7.0 is older than the tree's 2.8.1.
    return RunViewerUpdate(Server(process), 0, sw, running, key.PublicBase64(), cancel, onProgress, limits);
  }

  // A viewer program in the Korean viewer folder, signed as version `version` (marker included).
  void PutViewer(const QByteArray& program, const QString& version) {
    // Every file of the folder is removed first, so only this program, its marker, its list and
    // its signatures remain.
    for (const QString& name : QDir(home.File(kViewerDir)).entryList(QDir::Files))
      QFile::remove(home.File(kViewerDir + name));
    home.Write(kViewerDir + QStringLiteral("A_Kestrivane_Viewer_") + version + QStringLiteral(".txt"),
               "marker");
    home.Write(kViewerDir + QStringLiteral("Kestrivane"), program);
    // chopped(1) drops the trailing slash of kViewerDir before SignFolder appends its own
    // separators.
    test::SignFolder(home, kViewerDir.chopped(1), QStringLiteral("viewer"), version, key,
                     {QStringLiteral("Kestrivane")});
  }

  // Every file under `folder`, relative, with its bytes.
  static std::map<QString, QByteArray> Tree(const QString& folder) {
    std::map<QString, QByteArray> files;
    // Hidden files are included so a left-over partial file would make two trees differ; keys are
    // paths relative to `folder`.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      files[QDir(folder).relativeFilePath(path)] = TempHome::Read(path);
    }
    return files;
  }

  const QString kFwDir = QStringLiteral("server/download/fw/Kestrivane/");
  const QString kViewerDir = QStringLiteral("server/download/viewer/Kestrivane/");
  TempHome home;
  TestKey key;
  QString card;
  QString sw = home.File(QStringLiteral("SW"));
  // Atomic because CancelledDownloadLeavesNoPartialFile sets it from another thread while the
  // update runs.
  std::atomic<bool> cancel{false};
  std::vector<int> progress;
  // Each reported value is appended, so tests can check the first, the last and their order.
  UpdateProgress onProgress = [this](int p) { progress.push_back(p); };
};

TEST_F(UpdateTest, FirmwareOfTheSameVersionWritesNothing) {
  FtpServerProcess server(home.File(QStringLiteral("server")));
  ASSERT_TRUE(server.Running());
  const auto before = Tree(card);
  // The CRLF after the card's version must not make it differ from 1.4.0.
  const UpdateOutcome out = Firmware(server, QStringLiteral("1.4.0\r\n"));
  EXPECT_EQ(out.end, UpdateEnd::VersionIsCurrent);
  EXPECT_EQ(out.version, QStringLiteral("1.4.0"));
  EXPECT_EQ(Tree(card), before);
  // No progress at all means no download was started.
  EXPECT_TRUE(progress.empty());
}

TEST_F(UpdateTest, NewerFirmwareReplacesTheCardsFilesWithProgress) {
  FtpServerProcess server(home.File(QStringLiteral("server")));
  ASSERT_TRUE(server.Running());
  // Both languages in turn; language 1 must take the ENG files, whose content ends in /ENG.
  for (const int language : {0, 1}) {
    progress.clear();
    const UpdateOutcome out = RunFirmwareUpdate(Server(server), language, card, QStringLiteral("1.3.9"),
                                                key.PublicBase64(), cancel, onProgress);
    ASSERT_EQ(out.end, UpdateEnd::Done) << language;
    EXPECT_EQ(out.version, QStringLiteral("1.4.0"));
    const QByteArray eng = language == 1 ? "/ENG" : "";
    EXPECT_EQ(Tree(card), (std::map<QString, QByteArray>{{"app.bin", "new app" + eng},
                                                         {"boot.bin", "new boot" + eng},
                                                         {"Zuze.img", "new image" + eng},
                                                         {"Verizivi/keep.mp4", "recording"}}));
    ASSERT_FALSE(progress.empty());
    // Progress is expected to start at 10 and climb, never going back, to 100.
    EXPECT_EQ(progress.front(), 10);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  }
}

TEST_F(UpdateTest, MissingAppBinKeepsTheOldFirmware) {
  // app.bin is removed and the list re-signed without it, so the release is signed but lacks a
  // file the card needs.
  QFile::remove(home.File(kFwDir + QStringLiteral("app.bin")));
  test::SignFolder(home, kFwDir.chopped(1), QStringLiteral("firmware"), QStringLiteral("1.4.0"), key,
                   {QStringLiteral("boot.bin"), QStringLiteral("Zuze.img")});
  FtpServerProcess server(home.File(QStringLiteral("server")));
  ASSERT_TRUE(server.Running());
  const auto before = Tree(card);
  // An empty card version makes any valid server version newer, so the failure comes from the
  // missing file, not the version check.
  EXPECT_EQ(Firmware(server, QString()).end, UpdateEnd::Failed);
  EXPECT_EQ(Tree(card), before);
}

// A spoofed or tampered server: every firmware file needs the signed release list and its own
// signature, both by the key of the settings; anything else leaves the card as it was.
TEST_F(UpdateTest, FirmwareIsTakenOnlyWhenEverySignatureHolds) {
  TestKey other;
  const QString fw = kFwDir.chopped(1);
  const QStringList all{QStringLiteral("app.bin"), QStringLiteral("boot.bin"), QStringLiteral("Zuze.img")};
  // Writes a new release.txt, its signature and every file's signature with the given key.
  const auto signWith = [&](const TestKey& k) {
    test::SignFolder(home, fw, QStringLiteral("firmware"), QStringLiteral("1.4.0"), k, all);
  };
  // Each case damages one thing after a fresh signing; the expected end and refusal name the check
  // that must catch it. The last case lists and signs two scripts: the update completes, yet only
  // the three firmware names reach the card.
  const struct {
    const char* name;
    std::function<void()> craft;
    UpdateEnd end;
    UpdateRefusal refusal;
    QString key;
  } cases[] = {
      {"no key set", [] {}, UpdateEnd::Refused, UpdateRefusal::NoKey, QString()},
      {"a key that is not one", [] {}, UpdateEnd::Refused, UpdateRefusal::NoKey, QStringLiteral("not a key")},
      {"unsigned server", [&] { QFile::remove(home.File(kFwDir + "release.txt.sig")); }, UpdateEnd::Refused,
       UpdateRefusal::Unsigned, key.PublicBase64()},
      {"no release list", [&] { QFile::remove(home.File(kFwDir + "release.txt")); }, UpdateEnd::Refused,
       UpdateRefusal::Unsigned, key.PublicBase64()},
      {"signed by another key", [&] { signWith(other); }, UpdateEnd::Refused, UpdateRefusal::BadSignature,
       key.PublicBase64()},
      {"app.bin swapped after signing", [&] { home.Write(kFwDir + "app.bin", "bad app"); },
       UpdateEnd::Refused, UpdateRefusal::Mismatch, key.PublicBase64()},
      {"app.bin without its signature", [&] { QFile::remove(home.File(kFwDir + "app.bin.sig")); },
       UpdateEnd::Refused, UpdateRefusal::Unsigned, key.PublicBase64()},
      {"boot.bin signed by another key",
       [&] {
         home.Write(kFwDir + "boot.bin.sig", other.Sign(TempHome::Read(home.File(kFwDir + "boot.bin"))));
       },
       UpdateEnd::Refused, UpdateRefusal::BadSignature, key.PublicBase64()},
      {"the viewer's list in the firmware folder",
       [&] { test::SignFolder(home, fw, QStringLiteral("viewer"), QStringLiteral("1.4.0"), key, all); },
       UpdateEnd::Refused, UpdateRefusal::Mismatch, key.PublicBase64()},
      {"an extra script, listed and even signed",
       [&] {
         home.Write(kFwDir + "autorun_app.sh", "#!/bin/sh\nrm -rf /\n");
         home.Write(kFwDir + "app.bin.sh", "#!/bin/sh\n");
         test::SignFolder(home, fw, QStringLiteral("firmware"), QStringLiteral("1.4.0"), key,
                          all + QStringList{QStringLiteral("autorun_app.sh"), QStringLiteral("app.bin.sh")});
       },
       UpdateEnd::Done, UpdateRefusal::None, key.PublicBase64()},
  };
  FtpServerProcess server(home.File(QStringLiteral("server")));
  ASSERT_TRUE(server.Running());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Before each craft the server folder is re-signed with the test key, the extra scripts are
    // removed and app.bin is rewritten.
    signWith(key);
    QFile::remove(home.File(kFwDir + "autorun_app.sh"));
    QFile::remove(home.File(kFwDir + "app.bin.sh"));
    home.Write(kFwDir + "app.bin", "new app");
    c.craft();
    // The card is reset too; Zuze.img is removed so a completed update is seen to add it.
    home.Write(QStringLiteral("card/app.bin"), "old app");
    home.Write(QStringLiteral("card/boot.bin"), "old boot");
    QFile::remove(home.File(QStringLiteral("card/Zuze.img")));
    const auto before = Tree(card);
    const UpdateOutcome out =
        RunFirmwareUpdate(Server(server), 0, card, QStringLiteral("1.3.9"), c.key, cancel, onProgress);
    EXPECT_EQ(out.end, c.end);
    EXPECT_EQ(out.refusal, c.refusal);
    if (c.end == UpdateEnd::Done) {
      EXPECT_EQ(Tree(card), (std::map<QString, QByteArray>{{"app.bin", "new app"},
                                                           {"boot.bin", "new boot"},
                                                           {"Zuze.img", "new image"},
                                                           {"Verizivi/keep.mp4", "recording"}}));
    } else {
      EXPECT_EQ(Tree(card), before);
    }
  }
}

// An endless or oversized file stops at its limit: the size in the signed list, the size the
// server announced, the cap; nothing of it is kept.
TEST_F(UpdateTest, DownloadsStopAtTheirLimit) {
  FtpServerProcess server(home.File(QStringLiteral("server")), QStringLiteral("endless"));
  ASSERT_TRUE(server.Running());
  // Caps small enough that a 5000-byte file exceeds the 4096-byte firmware and viewer limits.
  UpdateLimits small;
  small.firmwareFileBytes = 4096;
  small.viewerBytes = 4096;
  small.smallFileBytes = 1024;
  const struct {
    const char* name;
    std::function<void()> craft;
  } cases[] = {
      {"endless app.bin announcing the signed size",
       [&] {
         home.Write(kFwDir + "app.bin", "ENDLESS 8");
         // The list was signed for the 7 bytes of "new app"; the server sends zeros without end.
       }},
      {"endless app.bin announcing no size", [&] { home.Write(kFwDir + "app.bin", "ENDLESS -"); }},
      {"app.bin larger than signed", [&] { home.Write(kFwDir + "app.bin", QByteArray(100000, 'x')); }},
      {"a signed app.bin over the cap",
       [&] {
         home.Write(kFwDir + "app.bin", QByteArray(5000, 'x'));
         test::SignFolder(
             home, kFwDir.chopped(1), QStringLiteral("firmware"), QStringLiteral("1.4.0"), key,
             {QStringLiteral("app.bin"), QStringLiteral("boot.bin"), QStringLiteral("Zuze.img")});
       }},
      {"an endless release list", [&] { home.Write(kFwDir + "release.txt", "ENDLESS -"); }},
      {"an endless signature", [&] { home.Write(kFwDir + "boot.bin.sig", "ENDLESS 64"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a freshly signed folder, so only its own change can cause the refusal,
    // which must be TooLarge with the card unchanged.
    home.Write(kFwDir + "app.bin", "new app");
    test::SignFolder(home, kFwDir.chopped(1), QStringLiteral("firmware"), QStringLiteral("1.4.0"), key,
                     {QStringLiteral("app.bin"), QStringLiteral("boot.bin"), QStringLiteral("Zuze.img")});
    c.craft();
    const auto before = Tree(card);
    const UpdateOutcome out = Firmware(server, QStringLiteral("1.3.9"), small);
    EXPECT_EQ(out.end, UpdateEnd::Refused);
    EXPECT_EQ(out.refusal, UpdateRefusal::TooLarge);
    EXPECT_EQ(Tree(card), before);
  }

  // The viewer: its cap too, and nothing kept in SW.
  PutViewer(QByteArray(5000, 'v'), QStringLiteral("2.8.1"));
  // 5000 bytes exceed the 4096-byte viewer cap.
  UpdateOutcome out = Viewer(server, QStringLiteral("2.7.0"), small);
  EXPECT_EQ(out.refusal, UpdateRefusal::TooLarge);
  // Even with the default limits an endless viewer must be refused.
  home.Write(kViewerDir + "Kestrivane", "ENDLESS -");
  out = Viewer(server);
  EXPECT_EQ(out.refusal, UpdateRefusal::TooLarge);
  // Neither refusal may leave anything in SW.
  EXPECT_TRUE(Tree(sw).empty());
}

TEST_F(UpdateTest, AFileStopsAtTheSizeTheServerAnnounced) {
  home.Write(QStringLiteral("server/lies.bin"), "ENDLESS 100");
  home.Write(QStringLiteral("server/nosize.bin"), "ENDLESS -");
  home.Write(QStringLiteral("server/plain.bin"), QByteArray(300, 'p'));
  FtpServerProcess server(home.File(QStringLiteral("server")), QStringLiteral("endless"));
  ASSERT_TRUE(server.Running());
  // The client is used on its own to test the limits of a single download.
  FtpClient ftp(Server(server), cancel);
  // A download stops at the announced size or at `max`; a file announced larger than `max` is not
  // started, and a size equal to `max` is allowed, as 300 of 300 shows.
  const struct {
    const char* name;
    qint64 max;
    FtpResult result;
  } cases[] = {
      {"lies.bin", 1 << 20, FtpResult::TooLarge},    // over its SIZE of 100, well below the cap
      {"nosize.bin", 1 << 20, FtpResult::TooLarge},  // the cap
      {"plain.bin", 299, FtpResult::TooLarge},       // announced over the cap: not started
      {"plain.bin", 300, FtpResult::Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString local = home.File(QStringLiteral("got"));
    EXPECT_EQ(ftp.Download(QStringLiteral("/"), QString::fromLatin1(c.name), local, c.max), c.result);
    // The local file exists only after a complete download; a refused one leaves nothing.
    EXPECT_EQ(QFile::exists(local), c.result == FtpResult::Ok);
    QFile::remove(local);
  }
}

// The hostile server lists names meant to leave the folder; the update still completes with the
// three firmware files and the recording on the card, the server tree unchanged and nothing new in
// the home folder itself.
TEST_F(UpdateTest, HostileListedNamesNeverLeaveTheCardFolder) {
  FtpServerProcess server(home.File(QStringLiteral("server")), QStringLiteral("hostile"));
  ASSERT_TRUE(server.Running());
  // A snapshot of the server folder, to show no download was written into it.
  const auto outside = Tree(home.Path() + QStringLiteral("/server"));
  const UpdateOutcome out = Firmware(server, QString());
  EXPECT_EQ(out.end, UpdateEnd::Done);
  EXPECT_EQ(Tree(card).size(), 4u);
  EXPECT_EQ(Tree(home.Path() + QStringLiteral("/server")), outside);
  EXPECT_FALSE(QFile::exists(home.File(QStringLiteral("app.bin"))));
  EXPECT_FALSE(QFile::exists(home.File(QStringLiteral("boot.bin"))));
}

TEST_F(UpdateTest, CancelledDownloadLeavesNoPartialFile) {
  // 2 MiB served slowly keeps the transfer going when cancel is set after 1.5 s.
  home.Write(kFwDir + QStringLiteral("app.bin"), QByteArray(2 << 20, 'a'));
  test::SignFolder(home, kFwDir.chopped(1), QStringLiteral("firmware"), QStringLiteral("1.4.0"), key,
                   {QStringLiteral("app.bin"), QStringLiteral("boot.bin"), QStringLiteral("Zuze.img")});
  FtpServerProcess server(home.File(QStringLiteral("server")), QStringLiteral("slow"));
  ASSERT_TRUE(server.Running());
  const auto before = Tree(card);
  std::thread stopper([&] {
    // Cancelled while the slow transfer is under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    cancel = true;
  });
  const UpdateOutcome out = Firmware(server, QString());
  stopper.join();
  EXPECT_EQ(out.end, UpdateEnd::Cancelled);
  // The card, hidden files included, must equal its state before the update.
  EXPECT_EQ(Tree(card), before);
}

TEST_F(UpdateTest, AServerThatStopsAnsweringTimesOut) {
  FtpServerProcess server(home.File(QStringLiteral("server")), QStringLiteral("stall"));
  ASSERT_TRUE(server.Running());
  const auto before = Tree(card);
  const UpdateOutcome out = Firmware(server, QString());
  EXPECT_EQ(out.end, UpdateEnd::Failed);
  // timedOut tells a stall apart from other failures.
  EXPECT_TRUE(out.timedOut);
  EXPECT_EQ(Tree(card), before);
}

// A wrong password, an empty host and a host carrying a path and query must all end CannotConnect,
// for either update.
TEST_F(UpdateTest, NoHostOrAWrongPasswordCannotConnect) {
  FtpServerProcess server(home.File(QStringLiteral("server")));
  ASSERT_TRUE(server.Running());
  FtpServer s = Server(server);
  s.password = QStringLiteral("wrong");
  EXPECT_EQ(RunFirmwareUpdate(s, 0, card, QString(), key.PublicBase64(), cancel, onProgress).end,
            UpdateEnd::CannotConnect);
  s.host.clear();
  EXPECT_EQ(RunViewerUpdate(s, 0, sw, QStringLiteral("2.7.0"), key.PublicBase64(), cancel, onProgress).end,
            UpdateEnd::CannotConnect);
  s.host = QStringLiteral("127.0.0.1/evil?x");
  EXPECT_EQ(RunFirmwareUpdate(s, 0, card, QString(), key.PublicBase64(), cancel, onProgress).end,
            UpdateEnd::CannotConnect);
}

TEST_F(UpdateTest, TheViewerIsKeptOnlyVerified) {
  TestKey other;
  const QByteArray program = "#!/bin/sh\nexit 0\n";
  PutViewer(program, QStringLiteral("2.8.1"));
  FtpServerProcess server(home.File(QStringLiteral("server")));
  ASSERT_TRUE(server.Running());

  // The running viewer already has the served version, so nothing is written into SW.
  EXPECT_EQ(Viewer(server, QStringLiteral("2.8.1")).end, UpdateEnd::VersionIsCurrent);
  EXPECT_TRUE(Tree(sw).empty());

  // Each case breaks the viewer after signing; the swapped program has the same length as the
  // signed one, so only its digest can catch it.
  const struct {
    const char* name;
    std::function<void()> craft;
    UpdateRefusal refusal;
  } refused[] = {
      {"no signature", [&] { QFile::remove(home.File(kViewerDir + "Kestrivane.sig")); },
       UpdateRefusal::Unsigned},
      {"signed by another key", [&] { home.Write(kViewerDir + "Kestrivane.sig", other.Sign(program)); },
       UpdateRefusal::BadSignature},
      {"swapped after signing",
       [&] { home.Write(kViewerDir + "Kestrivane", "#!/bin/sh\nexit 1\n"); },  // the same size
       UpdateRefusal::Mismatch},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    PutViewer(program, QStringLiteral("2.8.1"));
    c.craft();
    const UpdateOutcome out = Viewer(server);
    EXPECT_EQ(out.end, UpdateEnd::Refused);
    EXPECT_EQ(out.refusal, c.refusal);
    EXPECT_TRUE(Tree(sw).empty()) << "nothing unverified is kept";
  }

  PutViewer(program, QStringLiteral("2.8.1"));
  progress.clear();
  const UpdateOutcome out = Viewer(server);
  EXPECT_EQ(out.end, UpdateEnd::Done);
  EXPECT_EQ(out.version, QStringLiteral("2.8.1"));
  EXPECT_EQ(out.programPath, sw + QStringLiteral("/Kestrivane"));
  EXPECT_EQ(TempHome::Read(out.programPath), program);
  EXPECT_TRUE(QFileInfo(out.programPath).isExecutable());
  // The viewer's progress is expected to start at 30, unlike the firmware's 10.
  EXPECT_EQ(progress.front(), 30);
  EXPECT_EQ(progress.back(), 100);
  // SW keeps the program and its signature, which the check below verifies again.
  EXPECT_EQ(QDir(sw).entryList(QDir::Files | QDir::Hidden), (QStringList{"Kestrivane", "Kestrivane.sig"}));
  EXPECT_EQ(VerifyDetachedSignature(out.programPath, key.PublicBase64()), SignatureCheck::Good);
}

// The version is signed with the files: an older signed viewer is never taken, whatever the
// marker's name says, and a firmware list for an older version leaves the card alone.
TEST_F(UpdateTest, AnOlderSignedReleaseIsNotTaken) {
  const QByteArray program = "#!/bin/sh\necho old\n";
  FtpServerProcess server(home.File(QStringLiteral("server")));
  ASSERT_TRUE(server.Running());
  // The signed version decides, not the marker name: an older signed viewer is never taken, and a
  // marker naming a newer version than the signed one is refused instead of treated as current.
  const struct {
    const char* name;
    QString signedVersion;
    QString markerVersion;  // empty: no marker
    UpdateEnd end;
  } cases[] = {
      {"older, marker agrees", QStringLiteral("2.6.0"), QStringLiteral("2.6.0"), UpdateEnd::VersionIsCurrent},
      {"older, no marker", QStringLiteral("2.6.0"), QString(), UpdateEnd::VersionIsCurrent},
      {"older, marker renamed newer", QStringLiteral("2.6.0"), QStringLiteral("2.9.9"), UpdateEnd::Refused},
      {"the same", QStringLiteral("2.7.0"), QString(), UpdateEnd::VersionIsCurrent},
      {"newer", QStringLiteral("2.7.1"), QString(), UpdateEnd::Done},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SW is cleared so the tree check sees only this case's result.
    QDir(sw).removeRecursively();
    PutViewer(program, c.signedVersion);
    // PutViewer always writes a marker, so it is removed and written again only when the case has
    // its own version for it.
    for (const QString& name : QDir(home.File(kViewerDir)).entryList({"A_Kestrivane_Viewer_*"}, QDir::Files))
      QFile::remove(home.File(kViewerDir + name));
    if (!c.markerVersion.isEmpty())
      home.Write(
          kViewerDir + QStringLiteral("A_Kestrivane_Viewer_") + c.markerVersion + QStringLiteral(".txt"),
          "m");
    const UpdateOutcome out = Viewer(server);
    EXPECT_EQ(out.end, c.end);
    EXPECT_EQ(Tree(sw).empty(), c.end != UpdateEnd::Done);
  }

  // Firmware: the card already runs a newer version than the signed release.
  QFile::remove(home.File(kFwDir + QStringLiteral("Kestrivane_FW_1.4.0.txt")));
  const auto before = Tree(card);
  EXPECT_EQ(Firmware(server, QStringLiteral("1.5.0")).end, UpdateEnd::VersionIsCurrent);
  EXPECT_EQ(Tree(card), before);
}

TEST_F(UpdateTest, TheReleaseToolSignsWhatTheViewerTakes) {
  // The release tool reads the private key from a PEM file and must hand back the matching public
  // key in the Base64 form the settings use.
  const QString pem = home.Write(QStringLiteral("release-key.pem"), key.PrivatePem());
  const QString dir = home.File(kViewerDir);
  // The viewer folder is emptied so only the new program, its marker and the tool's output remain.
  for (const QString& name : QDir(dir).entryList(QDir::Files)) QFile::remove(dir + name);
  home.Write(kViewerDir + QStringLiteral("Kestrivane"), "#!/bin/sh\n");
  home.Write(kViewerDir + QStringLiteral("A_Kestrivane_Viewer_2.8.1.txt"), "m");
  QString publicKey, error;
  ASSERT_TRUE(SignRelease(QStringLiteral("viewer"), QStringLiteral("2.8.1"), pem,
                          {dir + QStringLiteral("Kestrivane")}, publicKey, error))
      << error.toStdString();
  EXPECT_EQ(publicKey, key.PublicBase64());
  FtpServerProcess server(home.File(QStringLiteral("server")));
  ASSERT_TRUE(server.Running());
  EXPECT_EQ(Viewer(server).end, UpdateEnd::Done);

  // What the tool refuses to sign.
  home.Write(kFwDir + QStringLiteral("autorun_app.sh"), "#!/bin/sh\n");
  const QString fw = home.File(kFwDir);
  // Each case must fail with an error text: a name the camera does not use, no boot.bin, a version
  // with a suffix, an unknown kind, files from two folders, a viewer file under another name, and
  // a key file that is not a private key.
  const struct {
    const char* name;
    QString kind, version;
    QStringList files;
    QString key;
  } bad[] = {
      {"a name the camera does not use",
       "firmware",
       "1.4.0",
       {fw + "app.bin", fw + "boot.bin", fw + "autorun_app.sh"},
       pem},
      {"no boot.bin", "firmware", "1.4.0", {fw + "app.bin"}, pem},
      {"not a version", "firmware", "1.4.0-beta", {fw + "app.bin", fw + "boot.bin"}, pem},
      {"an unknown kind", "camera", "1.4.0", {fw + "app.bin", fw + "boot.bin"}, pem},
      {"files in two folders", "firmware", "1.4.0", {fw + "app.bin", dir + "boot.bin"}, pem},
      {"a viewer under another name", "viewer", "2.8.1", {fw + "app.bin"}, pem},
      {"no private key", "viewer", "2.8.1", {dir + "Kestrivane"}, fw + "app.bin"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(SignRelease(c.kind, c.version, c.key, c.files, publicKey, error));
    EXPECT_FALSE(error.isEmpty());
  }
}

}  // namespace
}  // namespace kv

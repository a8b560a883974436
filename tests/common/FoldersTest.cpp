#include "common/Folders.h"

#include "platform/Prompts.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

// Readable failure output for paths.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kv {
namespace {

using test::DrivesOverride;


QStringList Sorted(QStringList list) {
  list.sort();
  return list;
}

class FoldersTest : public ::testing::Test {
 protected:
  test::TempHome home;
};

TEST_F(FoldersTest, CardRootIsSearchedThroughEveryFolder) {
  const QStringList expected = {
      home.Write("card/Event/sub/drf0_20100102_030405.mp4", ""),
      home.Write("card/Verizivi/drf0_20100101_000000.mp4", ""),
      home.Write("card/drf0_20091231_235959.mp4", ""),
      home.Write("card/Verizivi/xdrf0_20100101_000000.mp4", ""),  // only the last 24 count
  };
  home.Write("card/Verizivi/drf1_20100101_000000.mp4", "");       // rear
  home.Write("card/Verizivi/DRF0_20100101_000000.MP4", "");
  home.Write("card/Verizivi/drf0_20100101_000000.txt", "");
  QDir().mkpath(home.File("card/Parking/drf0_20100101_000001.mp4"));  // a folder, not a file
  home.Write("card/drf0/20100102_030405.mp4", "");  // last 24 of the path, but not of the name

  const DrivesOverride drives("E=" + home.File("card"));
  QStringList found = {QStringLiteral("kept")};
  FindFrontRecordings(home.File("card"), found);
  ASSERT_FALSE(found.isEmpty());
  EXPECT_EQ(found.takeFirst(), QStringLiteral("kept"));  // appends, never clears
  EXPECT_EQ(Sorted(found), Sorted(expected));

  // A plain folder that is no drive's root is searched through as well.
  QStringList inEvent;
  FindFrontRecordings(home.File("card/Event"), inEvent);
  EXPECT_EQ(inEvent, QStringList{expected[0]});
}

TEST_F(FoldersTest, SymlinkLoopsEndTheSearch) {
  const QString file = home.Write("card/a/drf0_20100101_000000.mp4", "");
  ASSERT_TRUE(QFile::link(home.File("card"), home.File("card/a/loop")));
  QStringList found;
  FindFrontRecordings(home.File("card"), found);
  EXPECT_EQ(found, QStringList{file});
}

TEST_F(FoldersTest, FixedDriveRootTakesOnlyItsOwnFiles) {
  const DrivesOverride drives("E=" + home.File("card"));  // also keeps real cards out of the way
  QElapsedTimer timer;
  timer.start();
  QStringList found;
  FindFrontRecordings(QStringLiteral("/"), found);
  EXPECT_LT(timer.elapsed(), 2000) << "the system disk must not be walked";
  for (const QString& path : found) EXPECT_EQ(QFileInfo(path).path(), QStringLiteral("/"));
}

TEST_F(FoldersTest, NoRemovableDriveGivesNothing) {
  const DrivesOverride drives("E=" + home.File("missing"));
  int anyRemovable = 7;
  EXPECT_EQ(FindWritableSdDrive(&anyRemovable), 0);
  EXPECT_EQ(anyRemovable, 0);
  EXPECT_EQ(FindWritableSdDrive(nullptr), 0);
}

TEST_F(FoldersTest, WritableCardIsFoundAndLeftClean) {
  QDir().mkpath(home.File("card"));
  const DrivesOverride drives("G=" + home.File("card"));
  int anyRemovable = 7;
  EXPECT_EQ(FindWritableSdDrive(&anyRemovable), 'G');
  EXPECT_EQ(anyRemovable, 7);  // a successful search leaves the flag as it was
  EXPECT_TRUE(QFileInfo(home.File("card/Setup")).isDir());
  EXPECT_FALSE(QFileInfo::exists(home.File("card/Setup/test.bin")));
}

// A card where nothing can be written: its Setup is a file. Works as root too, where permission
// bits would not stop the probe.
TEST_F(FoldersTest, UnwritableCardIsPassedOver) {
  const QString blocker = home.Write("bad/Setup", "camera data");
  QDir().mkpath(home.File("good"));
  {
    const DrivesOverride drives("E=" + home.File("bad") + ",G=" + home.File("good"));
    int anyRemovable = 0;
    EXPECT_EQ(FindWritableSdDrive(&anyRemovable), 'G');
    EXPECT_EQ(anyRemovable, 1);
  }
  {
    const DrivesOverride drives("E=" + home.File("bad"));
    int anyRemovable = 0;
    EXPECT_EQ(FindWritableSdDrive(&anyRemovable), 0);
    EXPECT_EQ(anyRemovable, 1);
  }
  EXPECT_EQ(test::TempHome::Read(blocker), QByteArray("camera data"));
}

TEST_F(FoldersTest, ProbesNeverDestroyAnExistingFile) {
  const QString cardFile = home.Write("card/Setup/test.bin", "keep me");
  const QString folderFile = home.Write("folder/driveTest.bin", "keep me too");
  const DrivesOverride drives("E=" + home.File("card"));
  EXPECT_EQ(FindWritableSdDrive(nullptr), 'E');
  EXPECT_EQ(IsFolderWritable(home.File("folder")), 1);
  EXPECT_EQ(test::TempHome::Read(cardFile), QByteArray("keep me"));
  EXPECT_EQ(test::TempHome::Read(folderFile), QByteArray("keep me too"));
}

void MakeFifo(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

// Runs `work` on a thread; when it is still blocked after a few seconds, opens the FIFOs from
// this side so it can end, and reports the hang.
template <typename F>
bool EndsWithoutBlocking(F work, const QStringList& fifos) {
  auto done = std::async(std::launch::async, work);
  if (done.wait_for(std::chrono::seconds(3)) == std::future_status::ready) return true;
  for (const QString& fifo : fifos) {
    const int r = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    const int w = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) ::close(w);
    if (r >= 0) ::close(r);
  }
  done.wait();
  return false;
}

TEST_F(FoldersTest, HostileCardNeitherBlocksNorLeadsOffTheCard) {
  const QString outside = home.Write("home/document.txt", "keep me");
  MakeFifo(home.File("card/Setup/test.bin"));
  MakeFifo(home.File("folder/driveTest.bin"));
  MakeFifo(home.File("card/Verizivi/drf0_20100101_000000.mp4"));
  ASSERT_TRUE(QFile::link(outside, home.File("card/Verizivi/drf0_20100101_000001.mp4")));
  const QString real = home.Write("card/Verizivi/drf0_20100101_000002.mp4", "");
  const QStringList fifos = {home.File("card/Setup/test.bin"), home.File("folder/driveTest.bin"),
                             home.File("card/Verizivi/drf0_20100101_000000.mp4")};
  const DrivesOverride drives("E=" + home.File("card"));

  // What holds the probe's name is never opened; the probe fails as creating the file would.
  char found = 'x';
  EXPECT_TRUE(EndsWithoutBlocking([&] { found = FindWritableSdDrive(nullptr); }, fifos));
  EXPECT_EQ(found, 0);
  int writable = -1;
  EXPECT_TRUE(EndsWithoutBlocking([&] { writable = IsFolderWritable(home.File("folder")); }, fifos));
  EXPECT_EQ(writable, 0);
  const QString linked = home.File("linked");
  QDir().mkpath(linked);
  ASSERT_TRUE(QFile::link(outside, linked + "/driveTest.bin"));
  EXPECT_EQ(IsFolderWritable(linked), 0);
  QStringList recordings;
  FindFrontRecordings(home.File("card"), recordings);
  EXPECT_EQ(recordings, QStringList{real});  // no FIFO, no link

  // A "Setup" that leads off the card: nothing is made there, the card counts as unwritable.
  QDir(home.File("card/Setup")).removeRecursively();
  ASSERT_TRUE(QFile::link(home.File("home"), home.File("card/Setup")));
  int anyRemovable = 0;
  EXPECT_EQ(FindWritableSdDrive(&anyRemovable), 0);
  EXPECT_EQ(anyRemovable, 1);
  EXPECT_EQ(QDir(home.File("home")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("document.txt")});
  EXPECT_EQ(test::TempHome::Read(outside), QByteArray("keep me"));
}

TEST_F(FoldersTest, FolderWritability) {
  QDir().mkpath(home.File("folder"));
  EXPECT_EQ(IsFolderWritable(home.File("folder")), 1);
  EXPECT_FALSE(QFileInfo::exists(home.File("folder/driveTest.bin")));
  EXPECT_EQ(IsFolderWritable(home.File("missing")), 0);
  EXPECT_EQ(IsFolderWritable(home.Write("plain", "x")), 0);
  EXPECT_EQ(IsFolderWritable(QString()), 0);
}

TEST_F(FoldersTest, ReadOnlyFolderIsNotWritable) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  const QString folder = home.File("locked");
  QDir().mkpath(folder);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
  EXPECT_EQ(IsFolderWritable(folder), 0);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Keeps the folder each dialog was opened at, which ScriptedPrompts does not record.
class FolderPrompts : public ScriptedPrompts {
 public:
  QStringList initialPaths;
  QString ChooseFolder(const FolderDialogRequest& request) override {
    initialPaths.append(request.initialPath);
    return ScriptedPrompts::ChooseFolder(request);
  }
};

TEST(BrowseForFolderTest, AsksThroughPromptsAndHandlesCancel) {
  FolderPrompts prompts;
  const ScopedPrompts scope(prompts);
  prompts.folderAnswers = {QStringLiteral("/picked"), QString(), QStringLiteral("/other"),
                           QString()};
  EXPECT_EQ(BrowseForFolder(QStringLiteral("Pick")), QStringLiteral("/picked"));
  EXPECT_EQ(BrowseForFolder(QStringLiteral("Pick")), QString());
  EXPECT_EQ(BrowseForFolderFrom(QStringLiteral("/start"), QStringLiteral("From")),
            QStringLiteral("/other"));
  // A cancel is empty, not the starting folder: the caller must be able to tell them apart.
  EXPECT_EQ(BrowseForFolderFrom(QStringLiteral("/start"), QStringLiteral("From")), QString());
  ASSERT_EQ(prompts.asked.size(), 4u);
  EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Pick"));
  EXPECT_EQ(prompts.asked[3].text, QStringLiteral("From"));
  EXPECT_EQ(prompts.initialPaths, (QStringList{QString(), QString(), QStringLiteral("/start"),
                                               QStringLiteral("/start")}));
}

}  // namespace
}  // namespace kv

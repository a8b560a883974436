// Opening and creating files that may sit on a hostile card: links, FIFOs, devices.
#include "platform/FolderListing.h"
#include "platform/SafeFile.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {
namespace {

using test::TempHome;

// Reads the mode of the path entry itself through lstat, so a link reports its own bits and not
// its target's. The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the
// file-type bits. A failed lstat gives 0, so a missing path never equals an expected mode.
mode_t ModeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Each test starts with a regular file, a document in a subfolder, a symbolic link to that
// document, and a FIFO that has no writer.
class SafeFileTest : public ::testing::Test {
 protected:
  SafeFileTest() {
    plain_ = home_.Write(QStringLiteral("plain.bin"), "bytes");
    outside_ = home_.Write(QStringLiteral("outside/document.txt"), "keep me");
    link_ = home_.File(QStringLiteral("link.bin"));
    fifo_ = home_.File(QStringLiteral("fifo.bin"));
    // On Unix QFile::link makes a symbolic link. Its target lies outside the files under test, so
    // anything written through it would change "keep me".
    EXPECT_TRUE(QFile::link(outside_, link_));
    EXPECT_EQ(::mkfifo(QFile::encodeName(fifo_).constData(), 0600), 0);
  }
  TempHome home_;
  QString plain_, outside_, link_, fifo_;
};

// Each case is opened once for reading and once for appending. A FIFO must fail at once in both
// modes, because a plain open of a FIFO waits for the other end.
TEST_F(SafeFileTest, OpensOnlyRegularFilesAndNeverBlocksOnAFifo) {
  struct Case {
    QString path;
    Links links;
    bool opens;
  };
  // Only a regular file opens. The link opens only with Links::Follow, and only because its target
  // is regular. /dev/null (a device), the home folder and a missing name never open.
  const Case cases[] = {
      {plain_, Links::Refuse, true},
      {link_, Links::Refuse, false},
      {link_, Links::Follow, true},
      {fifo_, Links::Refuse, false},  // would block forever without a writer
      {fifo_, Links::Follow, false},
      {QStringLiteral("/dev/null"), Links::Follow, false},
      {home_.Path(), Links::Follow, false},
      {home_.File(QStringLiteral("missing")), Links::Follow, false},
  };
  for (const Case& c : cases) {
    for (const QIODevice::OpenMode mode :
         {QIODevice::OpenMode(QIODevice::ReadOnly), QIODevice::WriteOnly | QIODevice::Append}) {
      QFile file;
      EXPECT_EQ(OpenRegularFile(file, c.path, mode, c.links), c.opens) << c.path.toStdString();
    }
  }
  QFile file;
  // This two-argument call uses the default mode and link handling. Reading "bytes" back shows the
  // handle is really the plain file.
  ASSERT_TRUE(OpenRegularFile(file, plain_));
  EXPECT_EQ(file.readAll(), QByteArray("bytes"));
}

TEST_F(SafeFileTest, CreatesOnlyNewFilesWithTheGivenModeNeverThroughALink) {
  const QString fresh = home_.File(QStringLiteral("fresh.bin"));
  {
    QFile file;
    ASSERT_TRUE(CreateNewFile(file, fresh, 0600));
    EXPECT_EQ(file.write("x", 1), 1);
  }
  EXPECT_EQ(ModeOf(fresh), 0600u);
  const QString dangling = home_.File(QStringLiteral("dangling"));
  ASSERT_TRUE(QFile::link(home_.File(QStringLiteral("nowhere")), dangling));
  // Any entry already at the path makes creation fail: a file, a link, a dangling link or a FIFO.
  for (const QString& taken : {fresh, link_, dangling, fifo_}) {
    QFile file;
    EXPECT_FALSE(CreateNewFile(file, taken, 0600)) << taken.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(home_.File(QStringLiteral("nowhere"))));
  // The outside document keeps its bytes, so nothing was written through link_.
  EXPECT_EQ(TempHome::Read(outside_), QByteArray("keep me"));
}

// All three checks look at the entry itself. A link is never a plain file, and a link to a folder
// is not a plain folder even though its target is one.
TEST_F(SafeFileTest, TellsWhatIsAtAPathWithoutFollowingIt) {
  EXPECT_TRUE(IsPlainFile(plain_));
  EXPECT_FALSE(IsPlainFile(link_));
  EXPECT_FALSE(IsPlainFile(fifo_));
  EXPECT_TRUE(IsSymLink(link_));
  const QString folderLink = home_.File(QStringLiteral("folderlink"));
  ASSERT_TRUE(QFile::link(home_.File(QStringLiteral("outside")), folderLink));
  EXPECT_TRUE(IsPlainFolder(home_.File(QStringLiteral("outside"))));
  EXPECT_FALSE(IsPlainFolder(folderLink));
}

// A card's listing holds only what can be opened safely: no link (to a file or a folder off the
// card), no FIFO.
TEST_F(SafeFileTest, ListingsLeaveOutLinksAndFifos) {
  const QString folderLink = home_.File(QStringLiteral("folderlink"));
  ASSERT_TRUE(QFile::link(home_.File(QStringLiteral("outside")), folderLink));
  FolderEntries entries = ListFolder(home_.Path());
  // The order of a listing is not fixed, so the files are sorted before they are compared. The
  // folders list has one expected entry and needs no sort.
  entries.files.sort();
  EXPECT_EQ(entries.files, QStringList{QStringLiteral("plain.bin")});
  EXPECT_EQ(entries.folders, QStringList{QStringLiteral("outside")});
}

TEST_F(SafeFileTest, MakesMissingFoldersWithTheGivenMode) {
  const QString deep = home_.File(QStringLiteral("a/b/c"));
  // Every missing level (a, a/b, a/b/c) is created. The outermost and innermost levels are checked
  // for exactly 0700.
  ASSERT_TRUE(MakeFolders(deep, 0700));
  for (const QString& made : {home_.File(QStringLiteral("a")), deep})
    EXPECT_EQ(ModeOf(made), 0700u) << made.toStdString();
  // A path below a regular file cannot become a folder.
  EXPECT_FALSE(MakeFolders(plain_ + QStringLiteral("/sub"), 0700));
  EXPECT_TRUE(FreeSpace(home_.Path()).has_value());
  // FreeSpace gives no value, rather than zero, for a path that does not exist.
  EXPECT_FALSE(FreeSpace(home_.File(QStringLiteral("missing"))).has_value());
}

}  // namespace
}  // namespace kv

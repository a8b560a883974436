/*
 * Exercises WorkingCopies, which turns a card's front and rear recordings, plain or
 * password-encrypted, into local working copies and reads drive data into a RecordingInfo. The
 * CardRecordingsTest fixture writes the card files, queues typed password answers and records the
 * windows and messages shown. PrepareWorkingCopies does all of this in one call. BeginPrepare,
 * Status and FinishPrepare split it, so head and tail arrive first and a stream can read the
 * middle while copying goes on. One WorkingCopies object remembers the password it accepted
 * between prepares, while a new object asks again.
 */
#include "playback/WorkingCopies.h"

#include "crypto/Decryption.h"

#include "common/Messages.h"
#include "crypto/EncryptedRecording.h"
#include "platform/DataRoot.h"
#include "platform/MediaStream.h"
#include "platform/Prompts.h"
#include "recording/RecordingFixture.h"
#include "recording/RecordingInfo.h"
#include "support/CardRecordings.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace kv {
namespace {

using test::DrivesOverride;

// Each test gets copies_ aimed at the fixture's two working-copy paths, and an empty RecordingInfo
// that is reused by every prepare in the test.
class WorkingCopiesTest : public test::CardRecordingsTest {
 protected:
  WorkingCopies copies_{FrontWorkCopyPath(), RearWorkCopyPath()};
  RecordingInfo info_;
};

TEST_F(WorkingCopiesTest, PlainPairIsCopiedAsItIs) {
  const QByteArray front = Recording(5), rear = Recording(3);
  Plain(QStringLiteral("card/drf0_20100203_040506.mp4"), front);
  Plain(QStringLiteral("card/drf1_20100203_040506.mp4"), rear);
  // Stale copies of an earlier run are replaced, even one nobody may read.
  home_.Write(QStringLiteral("DecodedFrontData.dat"), QByteArray(5000, 'x'));
  // Only owner-read is left on the stale front copy, so it cannot simply be opened for writing.
  // The next checks show that front bytes end up there anyway.
  QFile::setPermissions(FrontWorkCopyPath(), QFileDevice::ReadOwner);

  ASSERT_TRUE(copies_.PrepareWorkingCopies(Front(), Rear(), info_));
  EXPECT_EQ(test::TempHome::Read(FrontWorkCopyPath()), front);
  EXPECT_EQ(test::TempHome::Read(RearWorkCopyPath()), rear);
  EXPECT_TRUE(copies_.FrontPresent());
  EXPECT_TRUE(copies_.RearPresent());
  EXPECT_TRUE(copies_.HasMetadata());
  EXPECT_FALSE(copies_.Busy());
  EXPECT_TRUE(info_.hasMetadata);
  EXPECT_EQ(info_.sampleCount, 5);  // the drive data comes from the front
  // Plain recordings raise no window and no message.
  EXPECT_TRUE(prompts_.asked.empty());
  // The User flags describe the current user and are masked off. What remains must be owner read
  // and write alone, with nothing for group or others.
  for (const QString& copy : {FrontWorkCopyPath(), RearWorkCopyPath()})
    EXPECT_EQ(QFileInfo(copy).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        << copy.toStdString();
}

TEST_F(WorkingCopiesTest, LoneRearRecording) {
  const QByteArray rear = Recording(3);
  Plain(QStringLiteral("card/drf1_20100203_040506.mp4"), rear);
  // An empty front path means a lone rear. The sample count of 3 shows that the drive data then
  // comes from the rear.
  ASSERT_TRUE(copies_.PrepareWorkingCopies(QString(), Rear(), info_));
  EXPECT_FALSE(copies_.FrontPresent());
  EXPECT_TRUE(copies_.RearPresent());
  EXPECT_EQ(test::TempHome::Read(RearWorkCopyPath()), rear);
  EXPECT_EQ(info_.sampleCount, 3);

  // After a good open the front copy holds data; a pair of which nothing exists must not pass
  // for that earlier recording.
  Plain(QStringLiteral("card/drf0_20100203_040506.mp4"), Recording(5));
  ASSERT_TRUE(copies_.PrepareWorkingCopies(Front(), Rear(), info_));
  EXPECT_FALSE(
      copies_.PrepareWorkingCopies(Front(QStringLiteral("gone")), Rear(QStringLiteral("gone")), info_));
  EXPECT_FALSE(copies_.HasMetadata());
  EXPECT_FALSE(copies_.FrontPresent());
  EXPECT_EQ(info_.sampleCount, 0);
}

TEST_F(WorkingCopiesTest, EncryptedPairBecomesPlainCopies) {
  const QByteArray front = Recording(5), rear = Recording(3);
  // Both files are encrypted with the same password. Answer queues the one reply typed into the
  // first window.
  const QString frontPath = Encrypted(QStringLiteral("card/drf0_20100203_040506.mp4"), front, "ab12CD");
  const QString rearPath = Encrypted(QStringLiteral("card/drf1_20100203_040506.mp4"), rear, "ab12CD");
  Answer({QStringLiteral("ab12CD")});

  ASSERT_TRUE(copies_.PrepareWorkingCopies(frontPath, rearPath, info_));
  EXPECT_EQ(Windows(), QStringList{"input"});  // the rear has the same password: not asked
  const QByteArray frontCopy = test::TempHome::Read(FrontWorkCopyPath());
  // The deciphered copy starts with an MP4 ftyp box at offset 4. It has the same size as the
  // encrypted file on the card.
  EXPECT_EQ(frontCopy.mid(4, 7), "ftypmp4");
  EXPECT_EQ(frontCopy.size(), QFileInfo(frontPath).size());
  EXPECT_EQ(frontCopy, Deciphered(front, frontPath));
  EXPECT_EQ(test::TempHome::Read(RearWorkCopyPath()), Deciphered(rear, rearPath));
  EXPECT_TRUE(copies_.FrontPresent() && copies_.RearPresent() && copies_.HasMetadata());
  EXPECT_EQ(copies_.AcceptedPassword(), "ab12CD");
  EXPECT_EQ(info_.sampleCount, 5);
  // A successful decryption shows no message box.
  EXPECT_TRUE(prompts_.MessageTexts().isEmpty());
}

// Answers are typed in order, and nullopt means the window is cancelled. The first ask shows
// "input" and later asks show "reinput". Even a cancel at the first window is followed by
// "reinput" before the open gives up.
TEST_F(WorkingCopiesTest, PasswordWindows) {
  const QByteArray front = Recording(5);
  const QString frontPath = Encrypted(QStringLiteral("card/drf0_20100203_040506.mp4"), front, "ab12CD");
  struct Case {
    const char* name;
    std::vector<std::optional<QString>> typed;
    QStringList windows;
    bool opens;
  };
  const Case cases[] = {
      {"right at once", {"ab12CD"}, {"input"}, true},
      {"wrong, then right", {"ab12cd", "ab12CD"}, {"input", "reinput"}, true},
      {"wrong twice, then right", {"x", "ab12C", "ab12CD"}, {"input", "reinput"}, true},
      {"cancelled", {std::nullopt}, {"input", "reinput"}, false},
      {"wrong, then cancelled", {"1234", std::nullopt}, {"input", "reinput"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearAsked();
    prompts_.passwordAnswers.assign(c.typed.begin(), c.typed.end());
    // A new object per case, so no password accepted in an earlier case is reused.
    WorkingCopies copies(FrontWorkCopyPath(), RearWorkCopyPath());  // nothing accepted yet
    RecordingInfo info;
    // Stale drive data from an earlier recording: a failed open must bring the sample count back
    // to 0.
    info.sampleCount = 7;  // left from an earlier recording
    info.samples.resize(7);
    EXPECT_EQ(copies.PrepareWorkingCopies(frontPath, Rear(), info), c.opens);
    EXPECT_EQ(Windows(), c.windows);
    EXPECT_FALSE(copies.Busy());
    EXPECT_EQ(copies.HasMetadata(), c.opens);
    EXPECT_EQ(copies.FrontPresent(), c.opens);
    EXPECT_EQ(info.sampleCount, c.opens ? 5 : 0);
    EXPECT_EQ(copies.AcceptedPassword(), c.opens ? QByteArray("ab12CD") : QByteArray());
    if (c.opens) {
      EXPECT_EQ(test::TempHome::Read(FrontWorkCopyPath()), Deciphered(front, frontPath));
    }
    // Neither a wrong nor a cancelled password produces a message box.
    EXPECT_TRUE(prompts_.MessageTexts().isEmpty());
  }
}

TEST_F(WorkingCopiesTest, ConfirmedPasswordIsAskedOnlyWhenItChanges) {
  const QString first = Encrypted(QStringLiteral("a/drf0_20100203_040506.mp4"), Recording(5), "1234");
  const QString second = Encrypted(QStringLiteral("b/drf0_20100203_040506.mp4"), Recording(4), "1234");
  const QString other = Encrypted(QStringLiteral("c/drf0_20100203_040506.mp4"), Recording(3), "9876");
  // Two answers are queued, but only the first and third prepares show a window.
  Answer({QStringLiteral("1234"), QStringLiteral("9876")});

  ASSERT_TRUE(copies_.PrepareWorkingCopies(first, Rear(QStringLiteral("a")), info_));
  EXPECT_EQ(Windows(), QStringList{"input"});
  ClearAsked();
  ASSERT_TRUE(copies_.PrepareWorkingCopies(second, Rear(QStringLiteral("b")), info_));
  // The second recording has the password already accepted, so no window opens.
  EXPECT_TRUE(Windows().isEmpty());
  EXPECT_EQ(info_.sampleCount, 4);
  ASSERT_TRUE(copies_.PrepareWorkingCopies(other, Rear(QStringLiteral("c")), info_));
  // A new password raises "input" again, not "reinput", and becomes the accepted one.
  EXPECT_EQ(Windows(), QStringList{"input"});
  EXPECT_EQ(copies_.AcceptedPassword(), "9876");
}

TEST_F(WorkingCopiesTest, RearWithAnotherPasswordIsAskedFor) {
  const QByteArray front = Recording(5), rear = Recording(3);
  const QString frontPath = Encrypted(QStringLiteral("card/drf0_20100203_040506.mp4"), front, "1111");
  const QString rearPath = Encrypted(QStringLiteral("card/drf1_20100203_040506.mp4"), rear, "2222");

  Answer({QStringLiteral("1111"), QStringLiteral("2222")});
  ASSERT_TRUE(copies_.PrepareWorkingCopies(frontPath, rearPath, info_));
  // Front and rear have different passwords, so two first-ask windows appear. The accepted
  // password ends as the last one accepted, the rear's.
  EXPECT_EQ(Windows(), (QStringList{"input", "input"}));
  EXPECT_TRUE(copies_.RearPresent());
  EXPECT_EQ(test::TempHome::Read(RearWorkCopyPath()), Deciphered(rear, rearPath));
  EXPECT_EQ(copies_.AcceptedPassword(), "2222");

  // Declining the rear's password still plays the front.
  WorkingCopies fresh(FrontWorkCopyPath(), RearWorkCopyPath());
  ClearAsked();
  // The rear's window is cancelled, which brings a "reinput" window and then gives up on the rear.
  // The front still opens, and the accepted password stays the front's.
  Answer({QStringLiteral("1111"), std::nullopt});
  ASSERT_TRUE(fresh.PrepareWorkingCopies(frontPath, rearPath, info_));
  EXPECT_EQ(Windows(), (QStringList{"input", "input", "reinput"}));
  EXPECT_TRUE(fresh.FrontPresent());
  EXPECT_FALSE(fresh.RearPresent());
  EXPECT_EQ(fresh.AcceptedPassword(), "1111");
  EXPECT_EQ(test::TempHome::Read(FrontWorkCopyPath()), Deciphered(front, frontPath));
}

TEST_F(WorkingCopiesTest, BadFrontFailsTheOpenWithoutMessage) {
  Plain(QStringLiteral("card/drf1_20100203_040506.mp4"), Recording(3));
  QByteArray noMediaBox = Recording(2);
  // Changing the mdat box type leaves bytes that have no valid MP4 structure.
  noMediaBox.replace("mdat", "mdaT");
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"plain without MP4 structure", noMediaBox},
      {"100 bytes that look encrypted", QByteArray(100, '\x5a')},
      {"empty", QByteArray()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearAsked();
    const QString front = Plain(QStringLiteral("card/drf0_20100203_040506.mp4"), c.bytes);
    // The rear is good, but a bad front still fails the whole open, with no window or message.
    EXPECT_FALSE(copies_.PrepareWorkingCopies(front, Rear(), info_));
    EXPECT_TRUE(prompts_.asked.empty());
    EXPECT_FALSE(copies_.Busy());
    EXPECT_FALSE(copies_.HasMetadata());
  }
}

TEST_F(WorkingCopiesTest, FrontWorkCopyThatCannotBeMade) {
  Plain(QStringLiteral("card/drf0_20100203_040506.mp4"), Recording(5));
  Plain(QStringLiteral("card/drf1_20100203_040506.mp4"), Recording(3));
  // A folder in the front copy's place stops the copy from being made. The message names the card
  // file, not the copy path.
  QDir().mkpath(FrontWorkCopyPath());
  EXPECT_FALSE(copies_.PrepareWorkingCopies(Front(), Rear(), info_));
  EXPECT_EQ(prompts_.MessageTexts(), QStringList{Cant(Front())});
  EXPECT_FALSE(copies_.Busy());
  EXPECT_FALSE(copies_.HasMetadata());
}

// The head and the tail (index and drive data) come first, so the drive data can be read and the
// players can start while the middle is still being copied; the copy ends byte-equal.
TEST_F(WorkingCopiesTest, HeadAndTailFirstThenTheWholeRecording) {
  const QByteArray front = Recording(5, 4 * 1024 * 1024);  // several copy blocks
  Plain(QStringLiteral("card/drf0_20100203_040506.mp4"), front);
  // Slow enough to be still copying after head and tail, fast enough that the whole copy (64
  // blocks) ends well within the wait below: at 150 ms a block it took 9.6 s of its 10.
  copies_.SetCopyThrottle(40);
  std::atomic<bool> early{false};
  // The callback runs when the head and tail are in place. The flag is atomic because the callback
  // may come from the copying side.
  ASSERT_EQ(copies_.BeginPrepare(Front(), Rear(), [&] { early = true; }), WorkingCopies::Start::Started);
  ASSERT_TRUE(test::WaitFor([&] { return early.load(); }));
  // At that point the copy is still running and incomplete, and its total equals the source size.
  const WorkingCopies::CopyStatus status = copies_.Status();
  EXPECT_TRUE(status.running);
  EXPECT_LT(status.done, status.total);
  EXPECT_EQ(status.total, front.size());
  // FinishPrepare succeeds and gives the drive data while the middle is still being copied.
  ASSERT_TRUE(copies_.FinishPrepare(info_));
  EXPECT_EQ(info_.sampleCount, 5);
  EXPECT_TRUE(copies_.FrontPresent());
  // The working copy already has its full size before the copy is done, so its size alone does not
  // show it is complete.
  EXPECT_EQ(QFileInfo(FrontWorkCopyPath()).size(), front.size());

  // A reader asking for bytes not there yet waits for them.
  const std::shared_ptr<MediaStream> stream = copies_.FrontStream();
  ASSERT_TRUE(stream);
  QByteArray middle(4096, '\0');
  const std::atomic<bool> abort{false};
  const qint64 at = front.size() / 2;
  // The read at the middle waits until those bytes are copied, then returns the whole 4096 bytes.
  ASSERT_EQ(stream->ReadAt(at, middle.data(), middle.size(), abort), middle.size());
  EXPECT_EQ(middle, front.mid(at, middle.size()));

  // Waits up to 10 s for the background copy to finish before the whole file is compared.
  ASSERT_TRUE(test::WaitFor([&] { return !copies_.Status().running; }, 10000));
  EXPECT_FALSE(copies_.Status().failed);
  EXPECT_EQ(test::TempHome::Read(FrontWorkCopyPath()), front);
  // The finished copy must not be readable by group or others.
  EXPECT_EQ(QFileInfo(FrontWorkCopyPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(WorkingCopiesTest, SourceCutShortDuringTheCopyIsNotUsed) {
  const QString front = Plain(QStringLiteral("card/drf0_20100203_040506.mp4"), Recording(5, 4 * 1024 * 1024));
  // The slower throttle makes the cut at 300 ms land in the middle of the copy.
  copies_.SetCopyThrottle(200);
  // The card is pulled mid-copy.
  std::thread cut([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Shrinking the card file to 1000 bytes stands in for the card being pulled.
    QFile::resize(front, 1000);
  });
  EXPECT_FALSE(copies_.PrepareWorkingCopies(front, Rear(), info_));
  cut.join();
  EXPECT_EQ(prompts_.MessageTexts(), QStringList{Cant(front)});
  EXPECT_FALSE(copies_.FrontPresent());
  // The failed front copy is left empty, not holding partial bytes.
  EXPECT_EQ(QFileInfo(FrontWorkCopyPath()).size(), 0);

  // With a good rear beside it, the rear plays alone.
  ClearAsked();
  const QByteArray rear = Recording(3);
  Plain(QStringLiteral("card/drf1_20100203_040506.mp4"), rear);
  // The front is written full-size again at the same path, and the second thread then cuts it
  // short again.
  Plain(QStringLiteral("card/drf0_20100203_040506.mp4"), Recording(5, 4 * 1024 * 1024));
  std::thread cutAgain([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QFile::resize(front, 1000);
  });
  // With a good rear, the open succeeds on the rear alone, and the drive data (3 samples) comes
  // from the rear.
  ASSERT_TRUE(copies_.PrepareWorkingCopies(front, Rear(), info_));
  cutAgain.join();
  EXPECT_FALSE(copies_.FrontPresent());
  EXPECT_TRUE(copies_.RearPresent());
  EXPECT_EQ(info_.sampleCount, 3);
}

// A working copy that cannot fit is refused before anything is written.
TEST_F(WorkingCopiesTest, AWorkingCopyThatCannotFitIsRefused) {
  Plain(QStringLiteral("card/drf0_20100203_040506.mp4"), Recording(5, 64 * 1024));
  // The variable is unset right after the call, so later tests are not affected by it.
  qputenv("KESTRIVANE_FREE_BYTES", "1000");
  EXPECT_FALSE(copies_.PrepareWorkingCopies(Front(), Rear(), info_));
  qunsetenv("KESTRIVANE_FREE_BYTES");
  // This message names the working-copy path, unlike the Cant message, which names the card file.
  EXPECT_EQ(prompts_.MessageTexts(), QStringList{MessageText(kMsgLowDiskSpace, FrontWorkCopyPath())});
  EXPECT_EQ(QFileInfo(FrontWorkCopyPath()).size(), 0);
}

// A FIFO (or a device) named like a recording would block the first read for ever: it is no
// recording, and nothing waits on it.
TEST_F(WorkingCopiesTest, AFifoNamedLikeARecordingIsNotOpened) {
  QDir().mkpath(home_.File(QStringLiteral("card")));
  // A FIFO with no writer sits where the front recording would be.
  ASSERT_EQ(::mkfifo(QFile::encodeName(Front()).constData(), 0600), 0);
  const QByteArray rear = Recording(3);
  Plain(QStringLiteral("card/drf1_20100203_040506.mp4"), rear);
  // The open returns without waiting on the FIFO and plays the rear alone.
  ASSERT_TRUE(copies_.PrepareWorkingCopies(Front(), Rear(), info_));
  EXPECT_FALSE(copies_.FrontPresent());
  EXPECT_TRUE(copies_.RearPresent());

  QFile::remove(Rear());
  ASSERT_EQ(::mkfifo(QFile::encodeName(Rear()).constData(), 0600), 0);
  // With both recordings replaced by FIFOs, nothing can be played and the open fails.
  EXPECT_FALSE(copies_.PrepareWorkingCopies(Front(), Rear(), info_));
}

TEST_F(WorkingCopiesTest, ResetAndDeleteFiles) {
  // A link standing in a copy's place is replaced, never written through.
  const QString other = home_.Write(QStringLiteral("other"), "kept");
  // A symbolic link to a file that must survive is placed where the front copy goes.
  ASSERT_TRUE(QFile::link(other, FrontWorkCopyPath()));
  home_.Write(QStringLiteral("DecodedRearData.dat"), "old rear");
  // ResetFiles leaves each copy as an empty regular file, not a link, unreadable by group and
  // others. The link's target keeps its bytes.
  copies_.ResetFiles();
  EXPECT_EQ(test::TempHome::Read(other), "kept");
  for (const QString& copy : {FrontWorkCopyPath(), RearWorkCopyPath()}) {
    EXPECT_TRUE(QFileInfo(copy).isFile());
    EXPECT_FALSE(QFileInfo(copy).isSymLink());
    EXPECT_EQ(QFileInfo(copy).size(), 0);
    EXPECT_FALSE(QFileInfo(copy).permissions().testAnyFlags(QFileDevice::ReadOther | QFileDevice::ReadGroup));
  }
  // DeleteFiles removes both working copies.
  copies_.DeleteFiles();
  EXPECT_FALSE(QFileInfo::exists(FrontWorkCopyPath()));
  EXPECT_FALSE(QFileInfo::exists(RearWorkCopyPath()));
}

TEST_F(WorkingCopiesTest, DecryptAndSaveAloneFront) {
  const QByteArray front = Recording(5);
  const QString path = Encrypted(QStringLiteral("card/drf0_20100203_040506.mp4"), front, "ab12CD");
  // The command asks even for a password accepted for playback.
  Answer({QStringLiteral("ab12CD"), QStringLiteral("ab12CD")});
  ASSERT_TRUE(copies_.PrepareWorkingCopies(path, Rear(), info_));
  ClearAsked();

  DecryptAndSave(path);
  // The playback prepare used the first queued answer. The command asks once more, and its one
  // window takes the second.
  EXPECT_EQ(Windows(), QStringList{"input"});
  EXPECT_EQ(test::TempHome::Read(Decrypted(kFrontName)), Deciphered(front, path));
  EXPECT_EQ(prompts_.MessageTexts(), QStringList{MessageText(kMsgDecrypted, Decrypted(kFrontName))});
  // The decrypted file is written into the default decryption folder under the front name. That
  // folder holds nothing else.
  EXPECT_EQ(QDir(DefaultDecryptionFolder()).entryList(QDir::Files), QStringList{kFrontName});

  // Given up at both windows: nothing written, nothing claimed.
  QFile::remove(Decrypted(kFrontName));
  ClearAsked();
  DecryptAndSave(path);
  EXPECT_EQ(Windows(), (QStringList{"input", "reinput"}));
  // When every window is given up, no message is shown and no file is written.
  EXPECT_TRUE(prompts_.MessageTexts().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(Decrypted(kFrontName)));
}

}  // namespace
}  // namespace kv

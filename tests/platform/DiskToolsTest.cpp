/*
 * Tests the disk tools against FAT and exFAT image files that mkfs.fat or mkfs.exfat writes into a
 * temporary home, so no real card, unmount or privilege is involved. Each test maps a drive letter
 * through DrivesOverride as "letter=folder:device", with the image as the device. QueryVolume
 * reads the volume facts, and Format or Check start a job that returns 1 when it starts. A started
 * job reports TextLine, Progress and finally Done, whose first argument is success; RunToEnd waits
 * for that signal. Separate tests cover the per-device busy lock, label rules, the planned command
 * steps and boot sector parsing.
 */
#include "platform/DiskTools.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::DrivesOverride;
using test::WaitFor;

// A card whose backing device is an image file made here: no unmount, no privilege.
class DiskToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A test that needs the FAT tools is skipped rather than failed on a machine without
    // dosfstools.
    if (DiskTools::FindTool("mkfs.fat").isEmpty() || DiskTools::FindTool("fsck.fat").isEmpty())
      GTEST_SKIP() << "dosfstools is not installed";
    // The override folder must exist for the letter to count as present, so the card folder is
    // made before any DrivesOverride names it.
    QDir().mkpath(home.File("card"));
  }
  // Makes a zero-filled image of the given size at a fixed path, so a second call in one test
  // reuses and resizes the same file. The first entry of mkfs is the tool, the rest are its
  // arguments, and the image path is appended last; an empty list leaves the image without a file
  // system.
  QString Image(qint64 bytes, const QStringList& mkfs = {}) {
    const QString path = home.File("card.img");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(bytes));
    f.close();
    if (!mkfs.isEmpty()) {
      EXPECT_EQ(Run(mkfs.front(), mkfs.mid(1) << path), 0);
    }
    return path;
  }
  // Returns the tool's exit code, or -1 when it did not exit normally, waiting at most 60 s.
  static int Run(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(DiskTools::FindTool(tool), args);
    p.waitForFinished(60000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  // Reads the first 512 bytes, the boot sector; it gives an empty array when the file cannot be
  // opened.
  static QByteArray BootSector(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(512) : QByteArray();
  }
  // Runs the work and waits for its end; the success flag of Done.
  bool RunToEnd(DiskTools& tools, const std::function<int()>& start, QStringList* lines = nullptr) {
    // The spy is made before start() runs, so a Done emitted at any point after the call is
    // counted.
    QSignalSpy done(&tools, &DiskTools::Done);
    // Each call adds one more connection to the same object and none is removed. On a reused
    // DiskTools, every text line is therefore appended once per earlier call that passed a list
    // pointer.
    QObject::connect(&tools, &DiskTools::TextLine, [lines](const QString& l) {
      if (lines) lines->append(l);
    });
    EXPECT_EQ(start(), 1);
    EXPECT_TRUE(WaitFor([&] { return done.count() > 0; }, 60000));
    EXPECT_FALSE(tools.Running());
    // Done's first argument is the success flag; without any Done this returns false.
    return done.count() > 0 && done.first().first().toBool();
  }
  test::TempHome home;
};

TEST_F(DiskToolsTest, FormatKeepsFat32WithTheChosenClusterAndLabel) {
  // "-s 8" asks for 8 sectors per cluster, which the test expects to read back as 4096-byte
  // clusters (8 × 512).
  const QString image = Image(600'000'000, {"mkfs.fat", "-F", "32", "-s", "8"});
  const DrivesOverride drives("E=" + home.File("card") + ":" + image);
  const VolumeFacts before = DiskTools::QueryVolume('E');
  ASSERT_TRUE(before.ok);
  EXPECT_EQ(before.fileSystem, "FAT32");
  EXPECT_EQ(before.clusterBytes, 4096);
  EXPECT_EQ(before.label, "");
  EXPECT_TRUE(before.imageFile);
  // The reported size may differ from the file size by up to 1 MB of file system overhead.
  EXPECT_NEAR(static_cast<double>(before.totalBytes), 600e6, 1e6);

  DiskTools tools;
  QSignalSpy progress(&tools, &DiskTools::Progress);
  QStringList lines;
  EXPECT_TRUE(RunToEnd(
      tools,
      [&] {
        // The format keeps the file system that QueryVolume found and asks for 8192-byte clusters
        // in place of the 4096 the image had.
        return tools.Format({'E', before.fileSystem, QStringLiteral("Kestrivane"), 8192, true});
      },
      &lines));
  // The first text line echoes the command. Because the image file is writable by the test, no
  // pkexec step may appear.
  EXPECT_TRUE(lines.first().startsWith("Running: ")) << lines.first().toStdString();
  EXPECT_FALSE(lines.first().contains("pkexec"));
  EXPECT_EQ(progress.last().first().toInt(), 100);

  const QByteArray boot = BootSector(image);
  // In a FAT32 boot sector, the volume label is the 11 bytes at offset 71, padded with spaces, and
  // the type string is the 8 bytes at offset 82.
  EXPECT_EQ(boot.mid(71, 11), "Kestrivane ");
  EXPECT_EQ(boot.mid(82, 8), "FAT32   ");
  // Bytes per sector (little-endian, offsets 11–12) times sectors per cluster (offset 13) gives
  // the cluster size; for example, 512 × 16 = 8192.
  EXPECT_EQ(
      static_cast<quint8>(boot[13]) * (static_cast<quint8>(boot[11]) | static_cast<quint8>(boot[12]) << 8),
      8192);
  const VolumeFacts after = DiskTools::QueryVolume('E');
  EXPECT_EQ(after.label, "Kestrivane");
  EXPECT_EQ(after.clusterBytes, 8192);
}

TEST_F(DiskToolsTest, FormatKeepsExFat) {
  // This test needs mkfs.exfat and is skipped without it.
  if (DiskTools::FindTool("mkfs.exfat").isEmpty()) GTEST_SKIP() << "exfatprogs is not installed";
  const QString image = Image(300'000'000, {"mkfs.exfat"});
  const DrivesOverride drives("E=" + home.File("card") + ":" + image);
  EXPECT_EQ(DiskTools::QueryVolume('E').fileSystem, "exFAT");
  DiskTools tools;
  // The format must keep exFAT and apply the new cluster size and label, which QueryVolume then
  // reads back.
  EXPECT_TRUE(RunToEnd(tools, [&] { return tools.Format({'E', "exFAT", "Kestrivane", 8192, true}); }));
  const VolumeFacts after = DiskTools::QueryVolume('E');
  EXPECT_EQ(after.fileSystem, "exFAT");
  EXPECT_EQ(after.clusterBytes, 8192);
  EXPECT_EQ(after.label, "Kestrivane");
}

TEST_F(DiskToolsTest, CheckRepairsADirtyVolumeAndASecondCheckRuns) {
  const QString image = Image(300'000'000, {"mkfs.fat", "-F", "32"});
  {
    // Set the dirty bit of the FAT32 boot sector, as a card pulled while written has it.
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(0x41) && f.putChar(1));
  }
  const DrivesOverride drives("E=" + home.File("card") + ":" + image);
  DiskTools tools;
  QStringList lines;
  EXPECT_TRUE(RunToEnd(
      tools,
      [&] {
        // A true second field runs the check in repairing mode; the later false run is the
        // read-only mode shown by fsck.fat's "-n".
        return tools.Check({'E', true, false});
      },
      &lines));
  EXPECT_TRUE(lines.join('\n').contains("Dirty bit is set")) << lines.join('\n').toStdString();
  // fsck.fat -n exits 0 only when it finds nothing, so this proves the repair cleared the dirty
  // bit on disk.
  EXPECT_EQ(Run("fsck.fat", {"-n", image}), 0);  // clean now

  // The second run shares this list with the first connection, but the first line still belongs to
  // the new run.
  lines.clear();
  EXPECT_TRUE(RunToEnd(
      tools,
      [&] {
        return tools.Check({'E', false, false});
      },
      &lines));
  EXPECT_TRUE(lines.first().contains(" -n ")) << lines.first().toStdString();
  EXPECT_FALSE(lines.join('\n').contains("Dirty bit"));
}

TEST_F(DiskToolsTest, OneJobPerDeviceInTheWholeProgram) {
  const QString image = Image(200'000'000, {"mkfs.fat", "-F", "32"});
  const DrivesOverride drives("E=" + home.File("card") + ":" + image);
  // The busy state is shared by all DiskTools objects, so two separate objects are used to show
  // that the lock is per device and not per object.
  DiskTools checker, formatter;
  QSignalSpy checked(&checker, &DiskTools::Done);
  QSignalSpy formatted(&formatter, &DiskTools::Done);
  EXPECT_FALSE(DiskTools::DeviceBusy('E'));
  ASSERT_EQ(checker.Check({'E', true, false}), 1);
  // The device counts as busy as soon as Check returns 1, before the tool has finished.
  EXPECT_TRUE(DiskTools::DeviceBusy('E'));
  // Another object, and the same one, are refused while the check holds the card.
  EXPECT_EQ(formatter.Format({'E', "FAT32", "X", 4096, true}), DiskTools::kDeviceBusy);
  EXPECT_EQ(checker.Check({'E', true, false}), DiskTools::kDeviceBusy);
  // A refused start leaves the object idle and never emits Done, which the count of zero below
  // confirms.
  EXPECT_FALSE(formatter.Running());
  ASSERT_TRUE(WaitFor([&] { return checked.count() > 0; }, 60000));
  EXPECT_TRUE(checked.first().first().toBool());
  EXPECT_EQ(formatted.count(), 0);
  // Done releases the device, so the same format now starts and runs to the end.
  EXPECT_FALSE(DiskTools::DeviceBusy('E'));
  EXPECT_TRUE(RunToEnd(formatter, [&] { return formatter.Format({'E', "FAT32", "X", 4096, true}); }));
}

TEST_F(DiskToolsTest, FileSystemIsTheBootSectorsOwnAndTheCheckExitStatusIsKept) {
  // A FAT32 below the usual cluster count (mkfs.fat warns) is still a FAT32.
  const QString image = Image(200'000'000, {"mkfs.fat", "-F", "32", "-s", "8"});
  const DrivesOverride drives("E=" + home.File("card") + ":" + image);
  EXPECT_EQ(DiskTools::QueryVolume('E').fileSystem, "FAT32");
  // QueryVolume and ParseBootSector must agree: the type comes from the boot sector, not from a
  // cluster-count rule.
  EXPECT_EQ(ParseBootSector(BootSector(image))->fileSystem, "FAT32");
  // Reformatting the same image as FAT16 under the unchanged override shows that QueryVolume reads
  // the device again on each call.
  ASSERT_EQ(Run("mkfs.fat", {"-F", "16", image}), 0);
  EXPECT_EQ(DiskTools::QueryVolume('E').fileSystem, "FAT16");
  EXPECT_EQ(ParseBootSector(BootSector(image))->fileSystem, "FAT16");

  {
    QFile f(image);  // the dirty bit of a FAT16 boot sector
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(0x25) && f.putChar(1));
  }
  DiskTools tools;
  // Found and left: fsck.fat says 1, which the check passes on.
  EXPECT_TRUE(RunToEnd(tools, [&] { return tools.Check({'E', false, false}); }));
  // ToolExitCode keeps the exit code of the tool's last run, so a check that found a fault still
  // succeeds while reporting 1.
  EXPECT_EQ(tools.ToolExitCode(), 1);
  EXPECT_TRUE(RunToEnd(tools, [&] { return tools.Check({'E', true, false}); }));
  // A repairing check reports 1 too; the following read-only check returning 0 is what shows the
  // bit was cleared.
  EXPECT_EQ(tools.ToolExitCode(), 1);
  EXPECT_TRUE(RunToEnd(tools, [&] { return tools.Check({'E', false, false}); }));
  EXPECT_EQ(tools.ToolExitCode(), 0);
}

TEST_F(DiskToolsTest, LabelsAreCheckedAndWrittenInTheirCodePage) {
  // Labels within the usual single-byte set give code page 437, and the Korean label gives 949.
  EXPECT_EQ(DiskTools::FatCodePage("KESTRIVANE"), 437);
  EXPECT_EQ(DiskTools::FatCodePage(QStringLiteral("MÜLLER")), 437);
  EXPECT_EQ(DiskTools::FatCodePage(QStringLiteral("홍길동")), 949);
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"FAT32", "KESTRIVANE", true},    {"FAT32", "DASH CAM 01", true}, {"FAT32", "A*B", false},
      {"FAT32", "ABCDEFGHIJKL", false}, {"FAT16", "X:Y", false},        {"exFAT", "ABCDEFGHIJK", true},
      {"exFAT", "ABCDEFGHIJKL", false}, {"exFAT", "A*B", true},         {"FAT32", "", true},
  };
  // These cases show that FAT labels refuse '*' and ':' and more than 11 characters. exFAT accepts
  // '*' but also stops at 11, and an empty label passes.
  for (const auto& [fs, label, ok] : cases)
    EXPECT_EQ(DiskTools::LabelError(fs, label).isEmpty(), ok) << fs << ' ' << label;
  EXPECT_TRUE(DiskTools::LabelError("FAT32", "A*B").contains("not allowed"))
      << DiskTools::LabelError("FAT32", "A*B").toStdString();

  // A Korean label: written when the tool takes it, else refused before anything runs.
  const QString korean = QStringLiteral("홍길동");
  const QString image = Image(100'000'000, {"mkfs.fat", "-F", "32"});
  const DrivesOverride drives("E=" + home.File("card") + ":" + image);
  DiskTools tools;
  QStringList lines;
  // The Korean FAT label is tried only when LabelError accepts it on this machine. A format that
  // runs must pass the chosen code page to mkfs.fat.
  if (DiskTools::LabelError("FAT32", korean).isEmpty()) {
    EXPECT_TRUE(RunToEnd(
        tools,
        [&] {
          return tools.Format({'E', "FAT32", korean, 2048, true});
        },
        &lines))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.first().contains("--codepage=949")) << lines.first().toStdString();
  }
  // Returning here ends the test as passed when exFAT tools are missing.
  if (DiskTools::FindTool("mkfs.exfat").isEmpty()) return;
  ASSERT_EQ(Run("mkfs.exfat", {image}), 0);
  lines.clear();
  EXPECT_TRUE(DiskTools::LabelError("exFAT", korean).isEmpty());
  EXPECT_TRUE(RunToEnd(
      tools,
      [&] {
        return tools.Format({'E', "exFAT", korean, 4096, true});
      },
      &lines))
      << lines.join('\n').toStdString();
  // The exFAT label reads back as the same string.
  EXPECT_EQ(DiskTools::QueryVolume('E').label, korean);
}

TEST_F(DiskToolsTest, RefusedAndFailedWork) {
  DiskTools tools;
  // The system disk is never formatted: nothing starts, nothing is reported.
  QSignalSpy done(&tools, &DiskTools::Done);
  // Drive C is the system disk: both calls return 0, start nothing and, as checked below, emit no
  // Done.
  EXPECT_EQ(tools.Format({'C', "FAT32", "X", 4096, true}), 0);
  EXPECT_EQ(tools.Check({'C', true, false}), 0);
  // Delivers any queued signal, so a Done that was only posted would still be counted.
  QCoreApplication::processEvents();
  EXPECT_EQ(done.count(), 0);

  // A card folder without a device, and a device that holds no file system.
  const DrivesOverride drives("E=" + home.File("card") + ",F=" + home.File("card") + ":" + Image(1'000'000));
  QStringList lines;
  EXPECT_FALSE(RunToEnd(
      tools,
      [&] {
        return tools.Check({'E', true, false});
      },
      &lines));
  EXPECT_TRUE(lines.join('\n').contains("No device")) << lines.join('\n').toStdString();
  EXPECT_FALSE(RunToEnd(tools, [&] { return tools.Format({'F', "NTFS", "X", 4096, true}); }));

  // A device named for a card that the kernel does not call a removable disk (here a character
  // device; a fixed disk alike) is never handed to a tool.
  const DrivesOverride named("G=" + home.File("card") + ":/dev/null");
  for (const bool format : {true, false}) {
    lines.clear();
    EXPECT_FALSE(RunToEnd(
        tools, [&] { return format ? tools.Format({'G', "FAT32", "X", 4096, true}) : tools.Check({'G', true, false}); },
        &lines));
    lines.removeDuplicates();  // every run above added a listener
    // Format and Check refuse with the same single message, naming the device.
    EXPECT_EQ(lines, QStringList{"/dev/null is not a removable disk: it is not formatted or checked here."});
  }
}

TEST(DiskToolsPlanTest, MountedCardIsUnmountedFirstAndTheToolRunsWithPrivilegeWhenNeeded) {
  if (DiskTools::FindTool("udisksctl").isEmpty() || DiskTools::FindTool("pkexec").isEmpty())
    GTEST_SKIP() << "udisks2 or pkexec is not installed";
  // A planned tool step: its role, the program, the arguments, then two further fields that
  // PlanSteps carries along.
  const DiskTools::Step tool{DiskTools::Role::Tool, "/usr/sbin/mkfs.fat", {"-F", "32", "/dev/sdz1"}, {0}, {}};
  auto lines = [](const std::vector<DiskTools::Step>& steps) {
    QStringList out;
    for (const auto& s : steps) out << QFileInfo(s.program).fileName() + ' ' + s.arguments.join(' ');
    return out;
  };
  QString error;
  // The third argument marks the device as mounted and the fourth as writable. A mounted card the
  // user cannot write gets three steps: unmount, the tool under pkexec, then mount again.
  const std::vector<DiskTools::Step> card = DiskTools::PlanSteps(tool, "/dev/sdz1", true, false, &error);
  ASSERT_EQ(card.size(), 3u);
  const QStringList text = lines(card);
  EXPECT_EQ(text[0], "udisksctl unmount --no-user-interaction -b /dev/sdz1");
  EXPECT_TRUE(text[1].startsWith("pkexec ")) << text[1].toStdString();
  EXPECT_TRUE(text[1].endsWith("/usr/sbin/mkfs.fat -F 32 /dev/sdz1")) << text[1].toStdString();
  EXPECT_EQ(text[2], "udisksctl mount --no-user-interaction -b /dev/sdz1");
  // The window shows pkexec and the tool, not the line-buffering wrapper.
  EXPECT_TRUE(card[1].shown.endsWith("pkexec /usr/sbin/mkfs.fat -F 32 /dev/sdz1"));
  // Roles tell the steps apart for the code that runs them; the first one is the unmount.
  EXPECT_EQ(card[0].role, DiskTools::Role::Unmount);

  // A writable, unmounted device (an image file) runs the tool alone, without privilege.
  const QStringList image = lines(DiskTools::PlanSteps(tool, "/tmp/card.img", false, true, &error));
  ASSERT_EQ(image.size(), 1);
  EXPECT_FALSE(image[0].contains("pkexec"));
  EXPECT_TRUE(image[0].endsWith("/usr/sbin/mkfs.fat -F 32 /dev/sdz1"));
}

TEST(BootSectorTest, RejectsWhatIsNotAFatOrExFatBootSector) {
  // 100 bytes are too short to be a boot sector, and 512 zero bytes lack the 0x55 0xAA signature
  // at offsets 510–511.
  EXPECT_FALSE(ParseBootSector(QByteArray(100, 0)));
  EXPECT_FALSE(ParseBootSector(QByteArray(512, 0)));
  QByteArray b(512, 0);
  b[510] = char(0x55);
  b[511] = char(0xAA);
  b[11] = 0;
  b[12] = 2;  // 512 bytes a sector
  // The signature and 512-byte sectors are valid here; only the cluster field is wrong, so that
  // field alone causes the refusal.
  b[13] = 3;  // not a power of two
  b[16] = 2;
  EXPECT_FALSE(ParseBootSector(b));
  QByteArray ex(512, 0);
  ex.replace(3, 8, "EXFAT   ");
  // "EXFAT   " at offset 3 marks an exFAT boot sector, whose sector shift at offset 108 must stay
  // in range.
  ex[108] = 30;  // sector shift out of range
  EXPECT_FALSE(ParseBootSector(ex));
}

}  // namespace
}  // namespace kv

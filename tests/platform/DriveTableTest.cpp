/*
 * Tests how drive letters are given to mounted volumes and how removability is judged. A fake /sys
 * and /dev are built from symlinked major:minor entries, with "removable" files on each disk.
 * DriveTable is built either from mountinfo text plus those sources, or from an override setting,
 * and is then queried by letter, root or path. Removability comes from the sysfs parent disk's
 * removable flag or from a USB or MMC path, and only for real block devices. VolumeWatcher is
 * polled or rescanned to report volumes that appear or vanish.
 */
#include "platform/DriveTable.h"
#include "platform/VolumeWatcher.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kv {
namespace {

using test::DrivesOverride;

using test::TempHome;


// A fake /sys and /dev: block device 8:16 is a USB disk with partition 8:17, 179:1 a partition of
// an SD card on the mmc bus with removable 0, 8:1 a partition of a fixed SATA disk.
struct FakeSystem {
  TempHome home;
  DriveTable::Sources sources;

  FakeSystem() {
    // All lookups go through these two roots, so the fake tree stands in for the real /sys and
    // /dev.
    sources.sysRoot = home.File(QStringLiteral("sys"));
    sources.devRoot = home.File(QStringLiteral("dev"));
    Device("8:17", "devices/pci0000:00/usb1/1-1/host6/block/sdb/sdb1", "0");
    Device("179:1", "devices/platform/mmc_host/mmc0/mmc0:0001/block/mmcblk0/mmcblk0p1", "0");
    Device("8:1", "devices/pci0000:00/ata1/host0/block/sda/sda1", "0");
    // Each device gets a partition folder, a "removable" flag on its parent disk folder and a
    // /sys/dev/block/major:minor link.
    Device("8:33", "devices/pci0000:00/ata2/host1/block/sdc/sdc1", "1");  // a removable SATA bay
    // An empty file is enough for the by-label link target; only the link name carries the label.
    home.Write(QStringLiteral("dev/sdb1"), "");
    QDir().mkpath(sources.devRoot + QStringLiteral("/disk/by-label"));
    QFile::link(sources.devRoot + QStringLiteral("/sdb1"),
                sources.devRoot + QStringLiteral("/disk/by-label/MY\\x20CARD"));
  }

  // Writes "partition" into the partition folder and the removable flag one level up, where the
  // disk is. It then links dev/block/<majorMinor> to the partition folder.
  void Device(const char* majorMinor, const char* path, const char* removable) {
    const QString partition = home.File(QStringLiteral("sys/") + QString::fromLatin1(path));
    QDir().mkpath(partition);
    home.Write(QStringLiteral("sys/") + QString::fromLatin1(path) + QStringLiteral("/partition"), "1\n");
    home.Write(QStringLiteral("sys/") + QString::fromLatin1(path) + QStringLiteral("/../removable"),
               QByteArray(removable) + "\n");
    QDir().mkpath(sources.sysRoot + QStringLiteral("/dev/block"));
    QFile::link(partition, sources.sysRoot + QStringLiteral("/dev/block/") + QString::fromLatin1(majorMinor));
  }
};

TEST(DriveTableTest, LettersRemovableVolumesInMountPointOrder) {
  FakeSystem sys;
  const QByteArray mountInfo =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "23 22 0:21 / /proc rw shared:2 - proc proc rw\n"
      "40 22 179:1 / /media/user/SD\\040CARD rw,nosuid shared:30 - vfat /dev/mmcblk0p1 rw\n"
      "41 22 8:17 / /media/user/BACKUP rw,nosuid shared:31 - exfat /dev/sdb1 rw\n"
      "42 22 8:1 /home /home rw shared:3 - ext4 /dev/sda1 rw\n"
      "43 22 8:33 / /mnt/bay rw - vfat /dev/sdc1 rw\n"
      "44 22 0:50 / /run/user tmpfs - tmpfs tmpfs rw\n"
      "garbage line\n"
      "\n";
  // The mountinfo lines cover a fixed root, /proc, an SD card, a USB disk, a second mount of the
  // root disk, a removable SATA bay, a tmpfs and two unparsable lines.
  const DriveTable table = DriveTable::FromMountInfo(mountInfo, sys.sources);
  // Four entries remain: C for "/", plus one letter per removable volume. /proc, tmpfs, the second
  // /home mount of the fixed disk and the bad lines get no letter.
  ASSERT_EQ(table.Entries().size(), 4u);
  struct Expected {
    char letter;
    const char* root;
    DriveType type;
  } expected[] = {{'C', "/", DriveType::Fixed},
                  {'D', "/media/user/BACKUP", DriveType::Removable},
                  {'E', "/media/user/SD CARD", DriveType::Removable},
                  {'F', "/mnt/bay", DriveType::Removable}};
  for (const Expected& e : expected) {
    EXPECT_EQ(table.TypeOf(e.letter), e.type) << e.letter;
    EXPECT_EQ(table.Root(e.letter), QString::fromUtf8(e.root)) << e.letter;
  }
  // D's label comes from the by-label link that points at its device, with the link name's escape
  // undone.
  EXPECT_EQ(table.Find('D')->label, QStringLiteral("MY CARD"));
  EXPECT_EQ(table.Find('d'), table.Find('D'));
  // A letter with no entry reports NoRootDir and an empty root.
  EXPECT_EQ(table.TypeOf('G'), DriveType::NoRootDir);
  EXPECT_TRUE(table.Root('G').isEmpty());
  // A root matches with or without a trailing slash, while a parent of a root matches nothing.
  EXPECT_EQ(table.LetterOfRoot(QStringLiteral("/media/user/SD CARD/")), 'E');
  EXPECT_EQ(table.LetterOfRoot(QStringLiteral("/media/user")), 0);
  EXPECT_EQ(table.LetterOfPath(QStringLiteral("/media/user/SD CARD/Verizivi/x.mp4")), 'E');
  // A path prefix counts only at a folder boundary, so "SD CARDX" is not under E and falls back to
  // the root drive C.
  EXPECT_EQ(table.LetterOfPath(QStringLiteral("/media/user/SD CARDX/x")), 'C');
}

TEST(DriveTableTest, OverrideReplacesTheRemovableSet) {
  TempHome home;
  QDir().mkpath(home.File(QStringLiteral("card1")));
  QDir().mkpath(home.File(QStringLiteral("card2")));
  // The setting mixes a lowercase letter with a device, blanks and a trailing slash, an attempt to
  // move C, a duplicate E, a missing folder and three malformed entries.
  const QString setting = QStringLiteral("g=%1/card2:/dev/loop7, E=%1/card1/ ,C=/tmp,E=/dup,Q=%1/gone,bad,=x,1=/tmp")
                           .arg(home.Path());
  const DriveTable table = DriveTable::FromOverride(setting);
  // Only C, E and G remain: C stays "/", the first E wins over "/dup", Q is left out because its
  // folder is missing, and the malformed items are dropped.
  ASSERT_EQ(table.Entries().size(), 3u);
  EXPECT_EQ(table.Root('C'), QStringLiteral("/"));
  EXPECT_EQ(table.Root('E'), home.File(QStringLiteral("card1")));
  EXPECT_EQ(table.Root('G'), home.File(QStringLiteral("card2")));
  EXPECT_EQ(table.Find('G')->device, QStringLiteral("/dev/loop7"));
  // Without a mounted label, the label is the card folder's name.
  EXPECT_EQ(table.Find('E')->label, QStringLiteral("card1"));
  EXPECT_EQ(table.TypeOf('E'), DriveType::Removable);
  EXPECT_EQ(table.TypeOf('Q'), DriveType::NoRootDir);  // its folder does not exist

  // GetDriveType and DriveRoot read the same override, through the environment.
  DrivesOverride env(QStringLiteral("E=") + home.File(QStringLiteral("card1")));
  EXPECT_EQ(GetDriveType('E'), DriveType::Removable);
  EXPECT_EQ(DriveRoot('E'), home.File(QStringLiteral("card1")));
}

// Whatever names a device (the drive override too), sysfs says whether it is a removable disk; a
// fixed disk named as a card's device must never pass for one.
TEST(DriveTableTest, RemovabilityOfANamedDeviceComesFromSysfs) {
  // Any block device of this machine stands in; a fake sysfs says what kind of disk it is.
  QString device, majorMinor;
  // lstat does not follow links, so only a real block device node is picked and its major:minor is
  // taken.
  for (const QFileInfo& f : QDir(QStringLiteral("/dev")).entryInfoList(QDir::System | QDir::Files)) {
    struct stat st {};
    if (::lstat(QFile::encodeName(f.filePath()).constData(), &st) == 0 && S_ISBLK(st.st_mode)) {
      device = f.filePath();
      majorMinor = QStringLiteral("%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
      break;
    }
  }
  if (device.isEmpty()) GTEST_SKIP() << "no block device on this machine";
  // The virtio case shows that a path off the USB bus with removable 0 is not taken for a card,
  // while a USB path is, even with removable 0.
  const struct {
    const char* what;
    const char* path;
    const char* removable;
    bool expected;
  } cases[] = {
      {"a fixed SATA disk", "devices/pci0000:00/ata1/host0/block/sdx/sdx1", "0", false},
      {"a virtual disk", "devices/pci0000:00/0000:00:04.0/virtio1/block/vdx/vdx1", "0", false},
      {"a disk that says it is removable", "devices/pci0000:00/ata2/host1/block/sdy/sdy1", "1", true},
      {"a card reader on the usb bus", "devices/pci0000:00/usb1/1-1/host6/block/sdz/sdz1", "0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome sys;
    const QString partition = sys.File(QString::fromLatin1(c.path));
    sys.Write(QString::fromLatin1(c.path) + QStringLiteral("/partition"), "1\n");
    sys.Write(QString::fromLatin1(c.path) + QStringLiteral("/../removable"), QByteArray(c.removable) + "\n");
    QDir().mkpath(sys.File(QStringLiteral("dev/block")));
    ASSERT_TRUE(QFile::link(partition, sys.File(QStringLiteral("dev/block/")) + majorMinor));
    // The real device's major:minor is linked into each case's fake sysfs, so the answer depends
    // only on that tree.
    EXPECT_EQ(IsRemovableBlockDevice(device, sys.Path()), c.expected);
    // Not a block device at all: never removable, whatever sysfs holds.
    EXPECT_FALSE(IsRemovableBlockDevice(QStringLiteral("/dev/null"), sys.Path()));
    // A regular file and a missing path fail the block-device test before any sysfs lookup.
    EXPECT_FALSE(IsRemovableBlockDevice(sys.Write(QStringLiteral("card.img"), "x"), sys.Path()));
    EXPECT_FALSE(IsRemovableBlockDevice(sys.File(QStringLiteral("missing")), sys.Path()));
  }
}

TEST(VolumeWatcherTest, ReportsArrivalAndRemovalOfOverrideVolumes) {
  TempHome home;
  const QString card = home.File(QStringLiteral("card"));
  DrivesOverride env(QStringLiteral("E=") + card);
  VolumeWatcher watcher;
  QSignalSpy arrived(&watcher, &VolumeWatcher::VolumeArrived);
  QSignalSpy removed(&watcher, &VolumeWatcher::VolumeRemoved);

  // The card folder does not exist yet, so a rescan finds no change.
  watcher.Rescan();
  EXPECT_EQ(arrived.count(), 0);  // nothing changed

  QDir().mkpath(card);
  // No Rescan is called here, so the arrival must come from the watcher's own timer within 3 s.
  // The signal's second argument is the root path.
  ASSERT_TRUE(arrived.wait(3000));  // found by the watcher's own polling
  EXPECT_EQ(arrived.takeFirst().at(1).toString(), card);
  EXPECT_EQ(removed.count(), 0);

  QDir(card).removeRecursively();
  // Rescan reports the removal at once; VolumeRemoved carries the letter as its first argument.
  watcher.Rescan();
  ASSERT_EQ(removed.count(), 1);
  EXPECT_EQ(removed.takeFirst().at(0).value<char>(), 'E');
  EXPECT_EQ(watcher.Table().TypeOf('E'), DriveType::NoRootDir);
}

}  // namespace
}  // namespace kv

#include "platform/DiskTools.h"

#include "platform/DriveTable.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QStringConverter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

#include <blkid/blkid.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kv {
namespace {

// The devices a format or check of this program works on now (GUI thread only). Two tools on
// one device at once destroy it: a check writes the old FAT into a new file system.
QSet<QString>& BusyDevices() {
  static QSet<QString> devices;
  return devices;
}

QString DeviceKey(const QString& device) {
  const QString canonical = QFileInfo(device).canonicalFilePath();
  return canonical.isEmpty() ? device : canonical;
}

// The tools read a label in the locale's character set; messages stay in English.
QProcessEnvironment ToolEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("C"));
  return env;
}

bool EncodesIn(const char* codec, const QString& text) {
  if (text.isEmpty()) return true;
  auto encoder = QStringEncoder(codec);
  if (!encoder.isValid()) return false;
  const QByteArray bytes = encoder(text);
  if (encoder.hasError()) return false;
  auto decoder = QStringDecoder(codec);
  return decoder.isValid() && QString(decoder(bytes)) == text;
}

quint16 Le16(const QByteArray& b, int at) {
  return static_cast<quint16>(static_cast<quint8>(b[at]) | static_cast<quint8>(b[at + 1]) << 8);
}
quint32 Le32(const QByteArray& b, int at) {
  return Le16(b, at) | static_cast<quint32>(Le16(b, at + 2)) << 16;
}
quint64 Le64(const QByteArray& b, int at) {
  return Le32(b, at) | static_cast<quint64>(Le32(b, at + 4)) << 32;
}

struct Probed {
  QString type, version, label;
};

// libblkid's view of a device; nothing when it cannot be read (a card device without root).
std::optional<Probed> ProbeDevice(const QString& device) {
  blkid_probe probe = blkid_new_probe_from_filename(QFile::encodeName(device).constData());
  if (!probe) return std::nullopt;
  blkid_probe_enable_superblocks(probe, 1);
  blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION);
  std::optional<Probed> result;
  if (blkid_do_safeprobe(probe) == 0) {
    Probed p;
    const char* value = nullptr;
    if (blkid_probe_lookup_value(probe, "TYPE", &value, nullptr) == 0) p.type = QString::fromUtf8(value);
    if (blkid_probe_lookup_value(probe, "VERSION", &value, nullptr) == 0)
      p.version = QString::fromUtf8(value);
    if (blkid_probe_lookup_value(probe, "LABEL", &value, nullptr) == 0) p.label = QString::fromUtf8(value);
    result = p;
  }
  blkid_free_probe(probe);
  return result;
}

QString DisplayName(const QString& type, const QString& version) {
  const QString t = type.toLower();
  if (t == QLatin1String("exfat")) return QStringLiteral("exFAT");
  if (t == QLatin1String("vfat") || t == QLatin1String("msdos") || t == QLatin1String("fat"))
    return version.startsWith(QLatin1String("FAT")) ? version : QStringLiteral("FAT32");
  return type.toUpper();
}

bool IsRegularFile(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The mount point and file-system type of `device` when it is mounted, from mountinfo.
std::optional<std::pair<QString, QString>> MountOf(const QString& device) {
  QFile file(QStringLiteral("/proc/self/mountinfo"));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QString canonical = QFileInfo(device).canonicalFilePath();
  for (const QByteArray& line : file.readAll().split('\n')) {
    const int dash = line.indexOf(" - ");
    if (dash < 0) continue;
    const QList<QByteArray> left = line.left(dash).split(' ');
    const QList<QByteArray> right = line.mid(dash + 3).split(' ');
    if (left.size() < 5 || right.size() < 2) continue;
    const QString source = QString::fromUtf8(right[1]);
    if (source != device && QFileInfo(source).canonicalFilePath() != canonical) continue;
    return std::make_pair(QString::fromUtf8(left[4]), QString::fromUtf8(right[0]));
  }
  return std::nullopt;
}

}  // namespace

std::optional<VolumeFacts> ParseBootSector(const QByteArray& b) {
  if (b.size() < 512) return std::nullopt;
  VolumeFacts f;
  if (b.mid(3, 8) == "EXFAT   ") {
    const int sectorShift = static_cast<quint8>(b[108]), clusterShift = static_cast<quint8>(b[109]);
    if (sectorShift < 9 || sectorShift > 12 || clusterShift > 25 - sectorShift) return std::nullopt;
    f.sectorBytes = 1 << sectorShift;
    f.clusterBytes = f.sectorBytes << clusterShift;
    const quint64 sectors = Le64(b, 72);
    if (sectors > (quint64(1) << 52)) return std::nullopt;
    f.totalBytes = sectors << sectorShift;
    f.fileSystem = QStringLiteral("exFAT");
    f.ok = true;
    return f;
  }
  if (static_cast<quint8>(b[510]) != 0x55 || static_cast<quint8>(b[511]) != 0xAA) return std::nullopt;
  const quint32 bps = Le16(b, 11), spc = static_cast<quint8>(b[13]), reserved = Le16(b, 14);
  const quint32 fats = static_cast<quint8>(b[16]), rootEntries = Le16(b, 17);
  if (bps < 512 || bps > 4096 || (bps & (bps - 1)) != 0 || spc == 0 || (spc & (spc - 1)) != 0 || fats == 0)
    return std::nullopt;
  const quint32 fatSize = Le16(b, 22) != 0 ? Le16(b, 22) : Le32(b, 36);
  const quint32 totalSectors = Le16(b, 19) != 0 ? Le16(b, 19) : Le32(b, 32);
  const quint64 rootSectors = (quint64(rootEntries) * 32 + bps - 1) / bps;
  const quint64 meta = reserved + quint64(fats) * fatSize + rootSectors;
  if (totalSectors <= meta) return std::nullopt;
  const quint64 clusters = (totalSectors - meta) / spc;
  // A FAT32 boot sector has no 16-bit FAT size; that field, not the cluster count, makes the
  // volume FAT32, as systems mount it (a small FAT32 has fewer clusters than the usual minimum).
  f.fileSystem = Le16(b, 22) == 0  ? QStringLiteral("FAT32")
                 : clusters < 4085 ? QStringLiteral("FAT12")
                                   : QStringLiteral("FAT16");
  const int labelAt = f.fileSystem == QLatin1String("FAT32") ? 71 : 43;
  const QString label = QString::fromLatin1(b.mid(labelAt, 11)).trimmed();
  if (label != QLatin1String("NO NAME")) f.label = label;
  f.sectorBytes = static_cast<int>(bps);
  f.clusterBytes = static_cast<int>(bps * spc);
  f.totalBytes = quint64(totalSectors) * bps;
  f.ok = true;
  return f;
}

DiskTools::DiskTools(QObject* parent) : QObject(parent) {}

DiskTools::~DiskTools() {
  // A tool still running is left to finish: stopping mkfs or fsck half-way would damage the card.
  // Its device stays held until it has ended.
  if (process_) {
    process_->disconnect(this);
    process_->setParent(nullptr);
    const QString device = device_;
    connect(process_.data(), &QProcess::finished, process_.data(), [process = process_.data(), device] {
      if (!device.isEmpty()) BusyDevices().remove(device);
      process->deleteLater();
    });
  } else if (!device_.isEmpty()) {
    BusyDevices().remove(device_);
  }
}

VolumeFacts DiskTools::QueryVolume(char letter) {
  VolumeFacts facts;
  const DriveTable drives = DriveTable::Current();
  const DriveEntry* entry = drives.Find(letter);
  if (!entry) return facts;
  facts.device = entry->device;
  facts.label = entry->label;
  facts.imageFile = !entry->device.isEmpty() && IsRegularFile(entry->device);
  if (!entry->device.isEmpty()) {
    QFile dev(entry->device);
    if (dev.open(QIODevice::ReadOnly)) {
      if (const auto boot = ParseBootSector(dev.read(512))) {
        facts = *boot;
        facts.device = entry->device;
        facts.imageFile = IsRegularFile(entry->device);
        if (facts.label.isEmpty()) facts.label = entry->label;
      }
    }
    if (const auto probed = ProbeDevice(entry->device)) {
      // The label of the root folder's volume entry is the one the desktop shows; the type is
      // the boot sector's own, as libblkid reads it.
      facts.label = probed->label;
      if (!probed->type.isEmpty()) facts.fileSystem = DisplayName(probed->type, probed->version);
    }
  }
  if (!facts.ok && !facts.imageFile && !entry->device.isEmpty()) {
    // A card device that only root can read: the mounted volume tells the rest.
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(entry->root).constData(), &st) == 0) {
      facts.totalBytes = quint64(st.f_blocks) * st.f_frsize;
      facts.clusterBytes = static_cast<int>(st.f_bsize);
      if (facts.fileSystem.isEmpty() && !entry->device.isEmpty())
        if (const auto mount = MountOf(entry->device))
          facts.fileSystem = DisplayName(mount->second, QString());
      facts.ok = true;
    }
  }
  return facts;
}

QString DiskTools::FindTool(const QString& name) {
  const QString found =
      QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                            QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
  return found.isEmpty() ? QStandardPaths::findExecutable(name) : found;
}

bool DiskTools::DeviceBusy(char letter) {
  const DriveTable drives = DriveTable::Current();
  const DriveEntry* entry = drives.Find(letter);
  return entry && !entry->device.isEmpty() && BusyDevices().contains(DeviceKey(entry->device));
}

int DiskTools::FatCodePage(const QString& label) {
  return EncodesIn("IBM437", label) || !EncodesIn("CP949", label) ? 437 : 949;
}

QString DiskTools::LabelError(const QString& fileSystem, const QString& label) {
  if (label.isEmpty()) return {};
  if (fileSystem.compare(QLatin1String("exFAT"), Qt::CaseInsensitive) == 0) {
    // exFAT keeps up to 11 UTF-16 characters.
    return label.size() > 11 ? QStringLiteral("The label can be no longer than 11 characters.") : QString();
  }
  if (!fileSystem.startsWith(QLatin1String("FAT"), Qt::CaseInsensitive)) return {};
  // The label is tried on a small scratch volume: what this version of the tool refuses, with
  // its own reason, is known before the card is touched.
  const QString mkfs = FindTool(QStringLiteral("mkfs.fat"));
  QTemporaryDir scratch;
  if (mkfs.isEmpty() || !scratch.isValid()) return {};
  QProcess probe;
  probe.setProcessEnvironment(ToolEnvironment());
  probe.setProcessChannelMode(QProcess::MergedChannels);
  probe.setStandardInputFile(QProcess::nullDevice());
  probe.start(mkfs, {QStringLiteral("-C"), QStringLiteral("--codepage=%1").arg(FatCodePage(label)),
                     QStringLiteral("-n"), label, scratch.filePath(QStringLiteral("label.img")),
                     QStringLiteral("1024")});
  if (!probe.waitForFinished(10000)) {
    probe.kill();
    probe.waitForFinished(1000);
    return {};
  }
  if (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) return {};
  QStringList reasons;
  for (const QByteArray& raw : probe.readAll().split('\n')) {
    QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1String("mkfs.fat ")) ||
        line.contains(QLatin1String("Warning")))
      continue;
    if (line.startsWith(QLatin1String("mkfs.fat: "))) line = line.mid(10);
    reasons << line;
  }
  return reasons.isEmpty() ? QStringLiteral("The label is refused.") : reasons.join(u' ');
}

int DiskTools::Format(const FormatRequest& r) {
  return Start(r.letter, [r](const VolumeFacts& facts) -> std::optional<Step> {
    const bool exfat = r.fileSystem.compare(QLatin1String("exFAT"), Qt::CaseInsensitive) == 0;
    Step step{Role::Tool, {}, {}, {0}, {}};
    if (exfat) {
      step.program = FindTool(QStringLiteral("mkfs.exfat"));
      step.arguments << QStringLiteral("-c") << QString::number(r.clusterBytes);
      if (!r.label.isEmpty()) step.arguments << QStringLiteral("-L") << r.label;
      if (!r.quick) step.arguments << QStringLiteral("--full-format");
    } else if (r.fileSystem.startsWith(QLatin1String("FAT"), Qt::CaseInsensitive)) {
      step.program = FindTool(QStringLiteral("mkfs.fat"));
      const QString bits = r.fileSystem.mid(3);
      const int sector = facts.sectorBytes > 0 ? facts.sectorBytes : 512;
      step.arguments << QStringLiteral("-F") << (bits.isEmpty() ? QStringLiteral("32") : bits)
                     << QStringLiteral("-s") << QString::number(std::max(1, r.clusterBytes / sector));
      if (!r.label.isEmpty())
        step.arguments << QStringLiteral("--codepage=%1").arg(FatCodePage(r.label)) << QStringLiteral("-n")
                       << r.label;
      // A full format reads the whole card for bad blocks; an image file has none.
      if (!r.quick && !facts.imageFile) step.arguments << QStringLiteral("-c");
    } else {
      return std::nullopt;
    }
    step.arguments << facts.device;
    return step;
  });
}

int DiskTools::Check(const CheckRequest& r) {
  return Start(r.letter, [r](const VolumeFacts& facts) -> std::optional<Step> {
    Step step{Role::Tool, {}, {}, {}, {}};
    if (facts.fileSystem == QLatin1String("exFAT")) {
      // 0 clean, 1 corrected, 4 errors left (a check without repair that found some): the check
      // itself ran. exFAT has no bad-sector scan; the scan choice repairs as well.
      step.program = FindTool(QStringLiteral("fsck.exfat"));
      step.arguments << (r.correctErrors || r.scanDrive ? QStringLiteral("-y") : QStringLiteral("-n"));
      step.okCodes = {0, 1, 4};
    } else if (facts.fileSystem.startsWith(QLatin1String("FAT"))) {
      // A bad-sector scan marks the clusters it finds, so it repairs too.
      step.program = FindTool(QStringLiteral("fsck.fat"));
      if (r.correctErrors || r.scanDrive)
        step.arguments << QStringLiteral("-a");
      else
        step.arguments << QStringLiteral("-n");
      if (r.scanDrive) step.arguments << QStringLiteral("-t");
      step.okCodes = {0, 1};
    } else {
      return std::nullopt;
    }
    step.arguments << facts.device;
    return step;
  });
}

std::vector<DiskTools::Step> DiskTools::PlanSteps(Step run, const QString& device, bool mounted,
                                                  bool canWrite, QString* error) {
  std::vector<Step> steps;
  run.role = Role::Tool;
  run.shown = run.program + u' ' + run.arguments.join(u' ');
  // The tools write through stdio, which holds back a pipe's output until the end; line
  // buffering lets the check's lines reach the list as they come.
  const QString stdbuf = FindTool(QStringLiteral("stdbuf"));
  if (!stdbuf.isEmpty()) {
    run.arguments = QStringList{QStringLiteral("-oL"), QStringLiteral("-eL"), run.program} + run.arguments;
    run.program = stdbuf;
  }
  if (!canWrite) {
    const QString pkexec = FindTool(QStringLiteral("pkexec"));
    if (pkexec.isEmpty()) {
      if (error) *error = QStringLiteral("%1 cannot be written and pkexec is not installed.").arg(device);
      return steps;
    }
    run.arguments.prepend(run.program);
    run.program = pkexec;
    run.shown = pkexec + u' ' + run.shown;
  }
  const QString udisks = FindTool(QStringLiteral("udisksctl"));
  if (mounted && udisks.isEmpty()) {
    if (error) *error = QStringLiteral("%1 is mounted and udisksctl is not installed.").arg(device);
    return steps;
  }
  auto udisksStep = [&](Role role, const char* verb) {
    return Step{
        role,
        udisks,
        {QString::fromLatin1(verb), QStringLiteral("--no-user-interaction"), QStringLiteral("-b"), device},
        {0},
        {}};
  };
  if (mounted) steps.push_back(udisksStep(Role::Unmount, "unmount"));
  steps.push_back(run);
  if (mounted) steps.push_back(udisksStep(Role::Mount, "mount"));
  return steps;
}

int DiskTools::Start(char letter, const std::function<std::optional<Step>(const VolumeFacts&)>& tool) {
  // A fixed disk is never formatted or checked from here.
  if (GetDriveType(letter) != DriveType::Removable) return 0;
  if (running_) return kDeviceBusy;
  const VolumeFacts facts = QueryVolume(letter);
  if (!facts.device.isEmpty() && BusyDevices().contains(DeviceKey(facts.device))) return kDeviceBusy;
  running_ = true;
  toolOk_ = false;
  toolExit_ = -1;
  steps_.clear();
  next_ = 0;
  if (facts.device.isEmpty()) {
    FailLater(QStringLiteral("No device is known for drive %1:.").arg(QLatin1Char(letter)));
    return 1;
  }
  // Whatever named the device (the drive override too), the kernel has the last word on whether
  // it is a removable disk; only an image file needs no such word.
  if (!facts.imageFile && !IsRemovableBlockDevice(facts.device)) {
    FailLater(
        QStringLiteral("%1 is not a removable disk: it is not formatted or checked here.").arg(facts.device));
    return 1;
  }
  // Held from here to the end of the work, mount included.
  device_ = DeviceKey(facts.device);
  BusyDevices().insert(device_);
  const std::optional<Step> step = tool(facts);
  if (!step || step->program.isEmpty()) {
    FailLater(step ? QStringLiteral("The tool for %1 is not installed.").arg(facts.fileSystem)
                   : QStringLiteral("The file system %1 is not supported.").arg(facts.fileSystem));
    return 1;
  }
  const bool canWrite = ::access(QFile::encodeName(facts.device).constData(), W_OK) == 0;
  const bool mounted = !facts.imageFile && MountOf(facts.device).has_value();
  QString error;
  steps_ = PlanSteps(*step, facts.device, mounted, canWrite, &error);
  if (steps_.empty()) {
    FailLater(error);
    return 1;
  }
  QTimer::singleShot(0, this, [this] {
    Q_EMIT Progress(1);
    RunNext();
  });
  return 1;
}

void DiskTools::FailLater(const QString& line) {
  QTimer::singleShot(0, this, [this, line] {
    Q_EMIT TextLine(line);
    Finish(false);
  });
}

void DiskTools::RunNext() {
  if (next_ >= steps_.size()) {
    Finish(toolOk_);
    return;
  }
  const Step& step = steps_[next_];
  auto* process = new QProcess(this);
  process_ = process;
  process->setProcessChannelMode(QProcess::MergedChannels);
  // No tool may stop to ask a question on a terminal nobody sees.
  process->setStandardInputFile(QProcess::nullDevice());
  process->setProcessEnvironment(ToolEnvironment());
  connect(process, &QProcess::readyRead, this, &DiskTools::OnOutput);
  connect(process, &QProcess::finished, this, &DiskTools::OnFinished);
  connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart || process != process_) return;
    Q_EMIT TextLine(QStringLiteral("Could not start %1.").arg(process->program()));
    OnFinished(-1, QProcess::CrashExit);
  });
  if (step.role == Role::Tool) {
    Q_EMIT Progress(20);
    Q_EMIT ToolRunning(true);
  }
  Q_EMIT TextLine(
      QStringLiteral("Running: %1")
          .arg(step.shown.isEmpty() ? step.program + u' ' + step.arguments.join(u' ') : step.shown));
  pending_.clear();
  process->start(step.program, step.arguments);
}

void DiskTools::OnOutput() {
  if (!process_) return;
  pending_ += process_->readAll();
  qsizetype end;
  while ((end = pending_.indexOf('\n')) >= 0) {
    const QString line = QString::fromLocal8Bit(pending_.left(end)).trimmed();
    pending_.remove(0, end + 1);
    if (!line.isEmpty()) Q_EMIT TextLine(line);
  }
}

void DiskTools::OnFinished(int exitCode, QProcess::ExitStatus status) {
  if (!process_ || next_ >= steps_.size()) return;
  OnOutput();
  const QString rest = QString::fromLocal8Bit(pending_).trimmed();
  if (!rest.isEmpty()) Q_EMIT TextLine(rest);
  pending_.clear();
  process_->deleteLater();
  process_ = nullptr;
  const Step& step = steps_[next_++];
  const bool ok = status == QProcess::NormalExit &&
                  std::find(step.okCodes.begin(), step.okCodes.end(), exitCode) != step.okCodes.end();
  switch (step.role) {
    case Role::Unmount:
      if (!ok) {
        // Files are open on the card, or the desktop refused: nothing has been written.
        Finish(false);
        return;
      }
      Q_EMIT Progress(10);
      break;
    case Role::Tool:
      toolOk_ = ok;
      toolExit_ = status == QProcess::NormalExit ? exitCode : -1;
      Q_EMIT ToolRunning(false);
      Q_EMIT Progress(ok ? 90 : 0);
      break;
    case Role::Mount:
      // The card stays usable unmounted; the desktop mounts it again when it is put back.
      break;
  }
  RunNext();
}

void DiskTools::Finish(bool success) {
  running_ = false;
  if (!device_.isEmpty()) BusyDevices().remove(device_);
  device_.clear();
  steps_.clear();
  next_ = 0;
  if (success) Q_EMIT Progress(100);
  Q_EMIT Done(success);
}

}  // namespace kv

#pragma once
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kv {

// What the format window shows about a card's volume.
struct VolumeFacts {
  bool ok = false;  // false: the volume could not be queried
  quint64 totalBytes = 0;
  QString fileSystem;  // "FAT32", "FAT16", "FAT12", "exFAT", or the platform's name upper-cased
  QString label;
  int clusterBytes = 0;
  int sectorBytes = 512;
  QString device;          // the backing block device or image file
  bool imageFile = false;  // the device is a plain file (no unmount, no privilege needed)
};

// Facts read from a FAT or exFAT boot sector (`sector` holds at least 512 bytes).
std::optional<VolumeFacts> ParseBootSector(const QByteArray& sector);

// Formats and checks a card's volume with the system's tools: mkfs.fat / mkfs.exfat and
// fsck.fat / fsck.exfat on the drive's backing device. A mounted card is unmounted first and
// mounted again afterwards (udisksctl, as the desktop does it, without root); the tool runs
// through pkexec when the device cannot be written by this user. Everything runs in child
// processes: the window keeps running, and learns what happens from the signals.
class DiskTools : public QObject {
  Q_OBJECT
 public:
  explicit DiskTools(QObject* parent = nullptr);
  ~DiskTools() override;

  // Capacity, file system, label and cluster size of the volume of drive `letter`.
  static VolumeFacts QueryVolume(char letter);

  struct FormatRequest {
    char letter = 0;
    QString fileSystem;  // kept as the card has it
    QString label;
    int clusterBytes = 4096;
    bool quick = true;
  };
  struct CheckRequest {
    char letter = 0;
    bool correctErrors = true;
    bool scanDrive = false;
  };

  // 0 when the drive is not removable (nothing is done, nothing is reported); kDeviceBusy when
  // a format or check of this program already works on the drive's device (nothing is done,
  // nothing is reported); else 1: the work has started, or its failure is reported through
  // Done(false).
  static constexpr int kDeviceBusy = -1;
  int Format(const FormatRequest& request);
  int Check(const CheckRequest& request);
  bool Running() const { return running_; }
  // Whether any DiskTools of this program formats or checks the device of drive `letter` now.
  static bool DeviceBusy(char letter);
  // The exit status of the last tool run (mkfs or fsck), -1 when it did not run to its end.
  int ToolExitCode() const { return toolExit_; }

  // Why the format tool of `fileSystem` cannot give a volume the label `label` (the tool's own
  // words), empty when it can. FAT labels are 8-bit text in a DOS code page: see FatCodePage.
  static QString LabelError(const QString& fileSystem, const QString& label);
  // The DOS code page a FAT label is written in: 437 when it holds the label, else 949 (Korean).
  static int FatCodePage(const QString& label);

  enum class Role { Unmount, Tool, Mount };
  struct Step {
    Role role;
    QString program;
    QStringList arguments;
    std::vector<int> okCodes;  // exit codes that count as success
    QString shown;             // what the user is told runs (empty: the command itself)
  };
  // The commands one piece of work runs, in order: unmount when the card is mounted, the tool
  // (line-buffered; through pkexec when this user cannot write the device), mount again. Empty,
  // with `error` set, when a needed program is missing.
  static std::vector<Step> PlanSteps(Step tool, const QString& device, bool mounted, bool canWrite,
                                     QString* error);

  // The programs used; tests and packagers may point them elsewhere.
  static QString FindTool(const QString& name);

 Q_SIGNALS:
  void Progress(int percent);
  // The tool itself (mkfs or fsck) runs, true, or has ended, false. Neither reports how far it
  // is, so a window shows it as busy meanwhile.
  void ToolRunning(bool running);
  // A line of the tool's output, or what is being run.
  void TextLine(const QString& line);
  void Done(bool success);

 private:
  int Start(char letter, const std::function<std::optional<Step>(const VolumeFacts&)>& tool);
  void RunNext();
  void OnFinished(int exitCode, QProcess::ExitStatus status);
  void OnOutput();
  void Finish(bool success);
  void FailLater(const QString& line);

  std::vector<Step> steps_;
  size_t next_ = 0;
  bool toolOk_ = false;
  bool running_ = false;
  int toolExit_ = -1;
  QString device_;      // the device held while the work runs
  QByteArray pending_;  // output not yet ended by a line end
  QPointer<QProcess> process_;
};

}  // namespace kv

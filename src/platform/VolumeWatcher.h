#pragma once
#include "platform/DriveTable.h"

#include <QObject>
#include <QTimer>

#include <memory>

class QSocketNotifier;
class QFile;

namespace kv {

// Reports volumes that arrive or leave. The kernel marks /proc/self/mountinfo with POLLPRI on
// every mount change; with the KESTRIVANE_DRIVES override the named folders are looked at once a
// second instead, so removing a folder reads as pulling the card.
class VolumeWatcher : public QObject {
  Q_OBJECT
 public:
  explicit VolumeWatcher(QObject* parent = nullptr);
  ~VolumeWatcher() override;

  const DriveTable& Table() const { return table_; }

 public Q_SLOTS:
  // Reads the drive table again and reports the differences.
  void Rescan();

 Q_SIGNALS:
  void VolumeArrived(char letter, const QString& root);
  void VolumeRemoved(char letter, const QString& root);

 private:
  DriveTable table_;
  std::unique_ptr<QFile> mountInfo_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer poll_;
};

}  // namespace kv

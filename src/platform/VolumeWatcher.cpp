/*
 * Keeps the current DriveTable and tells listeners which volumes came or went. A notifier on
 * mountinfo, and while the DriveTable override is active a one-second timer, both end in Rescan,
 * which compares a fresh table with the kept one.
 */
#include "platform/VolumeWatcher.h"

#include <QFile>
#include <QSocketNotifier>

namespace kv {

VolumeWatcher::VolumeWatcher(QObject* parent) : QObject(parent), table_(DriveTable::Current()) {
  mountInfo_ = std::make_unique<QFile>(QStringLiteral("/proc/self/mountinfo"));
  if (mountInfo_->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    // The Exception notifier type is how Qt reports the POLLPRI mark.
    notifier_ = new QSocketNotifier(mountInfo_->handle(), QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
      // The mark stays set until the file is read again from the start.
      mountInfo_->seek(0);
      mountInfo_->readAll();
      Rescan();
    });
  }
  poll_.setInterval(1000);
  connect(&poll_, &QTimer::timeout, this, [this] {
    if (DriveTable::OverrideActive()) Rescan();
  });
  poll_.start();
}

VolumeWatcher::~VolumeWatcher() = default;

void VolumeWatcher::Rescan() {
  DriveTable now = DriveTable::Current();
  // Equal tables emit nothing.
  if (now == table_) return;
  const DriveTable before = std::move(table_);
  table_ = std::move(now);
  for (const DriveEntry& old : before.Entries()) {
    const DriveEntry* e = table_.Find(old.letter);
    // A letter whose root changed is reported as removed here and as arrived below, with its new
    // root.
    if (!e || e->root != old.root) Q_EMIT VolumeRemoved(old.letter, old.root);
  }
  for (const DriveEntry& e : table_.Entries()) {
    const DriveEntry* old = before.Find(e.letter);
    if (!old || old->root != e.root) Q_EMIT VolumeArrived(e.letter, e.root);
  }
}

}  // namespace kv

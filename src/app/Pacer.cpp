/*
 * Blocks the calling thread for positive pauses and returns at once otherwise.
 */
#include "app/Pacer.h"

#include <QThread>

namespace kv {

void SleepPacer::Wait(int ms) {
  if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

}  // namespace kv

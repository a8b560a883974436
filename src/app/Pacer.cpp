#include "app/Pacer.h"

#include <QEventLoop>
#include <QTimer>

namespace kv {

void EventLoopPacer::Wait(int ms) {
  if (ms <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  // Painting and the players' posted events go on; clicks and keys wait until the pause is over.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace kv

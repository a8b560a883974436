#pragma once
#include "platform/NetworkState.h"

namespace kv {

// 1 when the computer is online. The timers of the main, map and route windows poll this.
inline int IsInternetConnected() {
  return IsOnline() ? 1 : 0;
}

}  // namespace kv

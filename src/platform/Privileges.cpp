/*
 * Checks the effective user id, so a run through sudo counts as root.
 */
#include "platform/Privileges.h"

#include <unistd.h>

namespace kv {

bool RunsAsRoot() {
  return ::geteuid() == 0;
}

}  // namespace kv

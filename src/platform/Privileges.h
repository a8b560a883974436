#pragma once

namespace kv {

// Whether the program runs with the super-user's rights (effective user 0).
bool RunsAsRoot();

}  // namespace kv

#pragma once

namespace kv {

// Whether the computer is online. KESTRIVANE_ONLINE=0|1 decides when set (tests, or a user whose
// network reports itself wrongly); otherwise the system's reachability does, and without any
// reachability backend the answer is "offline".
bool IsOnline();

}  // namespace kv

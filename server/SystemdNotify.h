#pragma once
// The service manager's readiness protocol: a datagram to $NOTIFY_SOCKET; nothing when unset.

namespace lbserver {

// Sends a state such as "READY=1" or "STOPPING=1"; false when there is no manager or it fails.
bool NotifyServiceManager(const char* state);

}  // namespace lbserver

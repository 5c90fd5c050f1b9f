#pragma once
// The service manager's readiness protocol: a datagram to $NOTIFY_SOCKET; nothing when unset.

#include <string_view>

namespace lbserver {

// Sends a state such as "READY=1" or "STOPPING=1" (several separated by newlines); false when there is no manager or it
// fails.
bool NotifyServiceManager(std::string_view state);

}  // namespace lbserver

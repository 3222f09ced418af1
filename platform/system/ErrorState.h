// The calling thread's last error, as the system calls report it.
#pragma once

#include "platform/Types.h"

DWORD GetLastError();
void SetLastError(DWORD error);

namespace platform {
using ::GetLastError;
using ::SetLastError;
}  // namespace platform

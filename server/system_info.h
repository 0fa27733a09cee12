// getSystemInfo: the machine's memory figures. Asking for them is how a client says it wants progress
// lines while queries run.
#ifndef KALVEX_SERVER_SYSTEM_INFO_H
#define KALVEX_SERVER_SYSTEM_INFO_H

#include <ostream>

#include "foundation/base/memory_info.h"
#include "server/options.h"
#include "server/session.h"

// Replies "ok", then memory plus swap, memory and swap in kB, read from the given memory status
// file. Switches progress lines on for good when the first figure is not 0; an unreadable file gives
// three zeros and leaves the switch as it was.
void writeSystemInfo(std::ostream& out, Options& options,
                     const char* memoryStatusPath = base::MemoryInfo::defaultPath);

void handleGetSystemInfo(Session& session);

#endif

/*
 * Takes a fresh memory reading for each request, sets the progress option before replying, and
 * sends the three figures as one text ended by a dot line.
 */
#include "server/system_info.h"

#include <string>

#include "server/reply_writer.h"

void writeSystemInfo(std::ostream& out, Options& options, const char* memoryStatusPath) {
    base::MemoryInfo memory;
    memory.read(memoryStatusPath);
    if (memory.totalVirtual != 0) options.progress = true;
    writeText(out, "ok\n" + std::to_string(memory.totalVirtual) + ' ' + std::to_string(memory.total) + ' ' +
                       std::to_string(memory.swapTotal) + "\n.\n");
}

void handleGetSystemInfo(Session& session) {
    writeSystemInfo(session.out, session.state.options);
}

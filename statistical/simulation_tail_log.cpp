#include "statistical/simulation_tail_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// A descriptor of the log, or -1. Opened without following a link and without blocking on a FIFO;
// emptied only once it is known to be a regular file with no other name.
int openRegularFile(const char* name) {
    const int descriptor = ::open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (descriptor < 0) return -1;
    struct stat status {};
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1;
    if (!regular || ::ftruncate(descriptor, 0) != 0 ||
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

}  // namespace

SimulationTailLog::SimulationTailLog() {
    if (std::getenv("KALVEX_DUMP_STATE") == nullptr) return;
    const int descriptor = openRegularFile(fileName);
    if (descriptor < 0) return;
    file = ::fdopen(descriptor, "w");
    if (file == nullptr) ::close(descriptor);
}

SimulationTailLog::~SimulationTailLog() {
    if (file != nullptr) std::fclose(file);
}

void SimulationTailLog::writeRun(const std::vector<LastSample>& lastSamples) {
    if (file == nullptr) return;
    for (const LastSample& sample : lastSamples)
        std::fprintf(file, " %g %g", sample.x, sample.y);
    std::fputc('\n', file);
}

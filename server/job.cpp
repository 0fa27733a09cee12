#include "server/job.h"

#include <limits>
#include <optional>
#include <string>

#include "server/protocol_errors.h"

namespace {

constexpr int32_t largestInterval = std::numeric_limits<int32_t>::max() - 1;

}  // namespace

Job::Job(const property_t& property, std::ostream& out) : AbstractJob(property), out(out) {}

bool Job::done() {
    return true;
}

void Job::progress() {
    if (callsSinceCheck <= checkInterval) {
        ++callsSinceCheck;
        return;
    }
    readFigures();
    const int64_t now = static_cast<int64_t>(processInfo.wallTime);
    const auto elapsedSeconds = static_cast<float>((now - lastReportTime) / 1000);
    if (elapsedSeconds > 0) {
        // Aim at one look at the clock a second: the calls of the last stretch per second, kept below
        // the largest count so that counting up to it cannot overflow.
        const float perSecond = static_cast<float>(callsSinceCheck) / elapsedSeconds;
        checkInterval = perSecond < static_cast<float>(largestInterval) ? static_cast<int32_t>(perSecond)
                                                                        : largestInterval;
        writeProgress();
        lastReportTime = now;
    } else {
        // From 0 too (the first stretch is measured from no report at all): doubling 0 would read the
        // figures at every other call for the rest of the job.
        checkInterval = checkInterval == 0                     ? 1
                        : checkInterval <= largestInterval / 2 ? checkInterval * 2
                                                               : largestInterval;
    }
    callsSinceCheck = 1;
}

void Job::error(const char* message) {
    throw ProtocolError("%s", message);
}

void Job::readFigures() {
    memoryInfo.read();
    base::readProcessInfo(processInfo);
}

void Job::writeProgress() {
    // Looked up for every line: a query may run several searches in turn (the rounds of a supremum),
    // and the provider of an earlier one is gone.
    const std::optional<StatisticReference> loadStatistic = getStatistics().findStatistic("Load");
    const int32_t load = loadStatistic ? loadStatistic->getValue() : 0;
    std::string line = "progress\n" + std::to_string(load);
    for (uint64_t figure : {processInfo.virtualSize, processInfo.residentSize, memoryInfo.cached,
                            memoryInfo.free, processInfo.swapped, memoryInfo.swapFree, processInfo.userTime,
                            processInfo.systemTime, processInfo.wallTime}) {
        line += ' ';
        line += std::to_string(figure);
    }
    line += " .\n";
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.flush();
}

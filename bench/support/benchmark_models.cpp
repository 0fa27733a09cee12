/*
 * Loads model texts with their size constant rewritten and reads the process's own memory and
 * processor time. The memory figures come from Linux's /proc files, opened anew at each call, so
 * the only thing carried from one call to the next is the kernel's peak, which a restart lowers
 * for later readings.
 */
#include "support/benchmark_models.h"

#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

std::string benchmarkModelText(const std::string& name, int64_t n) {
    std::ifstream file(std::string(KALVEX_BENCH_MODELS) + "/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    std::string xml = text.str();
    const std::string declaration = "const int N = 4;";
    const size_t at = xml.find(declaration);
    // A file that cannot be opened reads as empty text and ends here too.
    if (at == std::string::npos) throw std::runtime_error("no size declaration in " + name);
    xml.replace(at, declaration.size(), "const int N = " + std::to_string(n) + ";");
    return xml;
}

int64_t statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        // The colon in the prefix keeps a field from matching a longer name. stoll skips the
        // blanks and stops at the unit: "VmHWM:   1234 kB" gives 1234.
        if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size()));
    }
    return 0;
}

int64_t peakKilobytes() {
    return statusKilobytes("VmHWM");
}

void restartPeak() {
    // Writing 5 to clear_refs resets the peak resident set size (Linux 4.0 and later).
    std::ofstream("/proc/self/clear_refs") << "5";
}

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

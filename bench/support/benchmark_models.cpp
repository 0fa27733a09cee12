#include "support/benchmark_models.h"

#include <fstream>
#include <sstream>

std::string benchmarkModelText(const std::string& name, int64_t n) {
    std::ifstream file(std::string(KALVEX_BENCH_MODELS) + "/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    std::string xml = text.str();
    const std::string declaration = "const int N = 4;";
    const size_t at = xml.find(declaration);
    if (at != std::string::npos)
        xml.replace(at, declaration.size(), "const int N = " + std::to_string(n) + ";");
    return xml;
}

int64_t peakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    }
    return 0;
}

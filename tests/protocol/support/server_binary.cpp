#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "support/server_process.h"

namespace {

// The request sits in an anonymous file, so the server reads it whole whatever it writes meanwhile.
int requestFile(const std::string& request) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) throw std::runtime_error("no temporary file for the request");
    const int descriptor = dup(fileno(file));
    const bool written =
        std::fwrite(request.data(), 1, request.size(), file) == request.size() && std::fflush(file) == 0;
    std::fclose(file);
    if (descriptor < 0 || !written || lseek(descriptor, 0, SEEK_SET) != 0) {
        if (descriptor >= 0) close(descriptor);
        throw std::runtime_error("cannot write the request");
    }
    return descriptor;
}

}  // namespace

ServerRun runServerBinary(const std::string& request) {
    return runServer(KALVEX_SERVER_BINARY, requestFile(request));
}

// Runs the server on one protocol transcript and compares what it does with what the transcript
// expects: <name>.request is fed to standard input, standard output must equal <name>.reply byte for
// byte and the exit status must equal the number in <name>.status. In a reply file the token
// "<number>" stands for one run of decimal digits, for figures that depend on the machine, and the
// token "<line>" for the rest of a line (any characters up to the next newline), for numbers that
// depend on random draws. An expected reply that holds a figure of the machine where a getSystemInfo
// reply or a progress line writes one is refused before the server runs.
//
// Usage: transcript_driver <server binary> <transcript directory> <name>
#include <fcntl.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/machine_figures.h"
#include "support/server_process.h"

namespace {

constexpr std::string_view numberToken = "<number>";
constexpr std::string_view lineToken = "<line>";

bool readFile(const std::string& path, std::string& contents) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream buffer;
    buffer << file.rdbuf();
    contents = buffer.str();
    return true;
}

// Where the output first departs from the expected reply, or npos when it matches it wholly.
size_t findMismatch(std::string_view expected, std::string_view output) {
    size_t outputPosition = 0;
    while (!expected.empty()) {
        if (expected.starts_with(numberToken)) {
            size_t digits = 0;
            while (outputPosition + digits < output.size() &&
                   std::isdigit(static_cast<unsigned char>(output[outputPosition + digits]))) {
                ++digits;
            }
            if (digits == 0) return outputPosition;
            outputPosition += digits;
            expected.remove_prefix(numberToken.size());
            continue;
        }
        if (expected.starts_with(lineToken)) {
            while (outputPosition < output.size() && output[outputPosition] != '\n')
                ++outputPosition;
            expected.remove_prefix(lineToken.size());
            continue;
        }
        if (outputPosition == output.size() || output[outputPosition] != expected.front())
            return outputPosition;
        ++outputPosition;
        expected.remove_prefix(1);
    }
    return outputPosition == output.size() ? std::string_view::npos : outputPosition;
}

// The text with its control characters made visible, one output line per line of text.
std::string visible(std::string_view text) {
    std::string shown;
    for (char character : text) {
        switch (character) {
            case '\n':
                shown += "\\n\n";
                break;
            case '\r':
                shown += "\\r";
                break;
            case '\t':
                shown += "\\t";
                break;
            default:
                if (std::isprint(static_cast<unsigned char>(character))) {
                    shown += character;
                } else {
                    char escaped[8];
                    snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(character));
                    shown += escaped;
                }
        }
    }
    return shown;
}

}  // namespace

int main(int argumentCount, char** arguments) {
    if (argumentCount != 4) {
        std::cerr << "usage: transcript_driver <server binary> <transcript directory> <name>\n";
        return 2;
    }
    const std::string server = arguments[1];
    const std::string base = std::string(arguments[2]) + "/" + arguments[3];

    std::string expectedReply;
    std::string expectedStatusText;
    if (!readFile(base + ".reply", expectedReply) || !readFile(base + ".status", expectedStatusText)) {
        std::cerr << "cannot read " << base << ".reply or " << base << ".status\n";
        return 2;
    }
    int expectedStatus = std::stoi(expectedStatusText);

    const std::string requestPath = base + ".request";
    std::string requestText;
    if (!readFile(requestPath, requestText)) {
        std::cerr << "cannot read " << requestPath << "\n";
        return 2;
    }
    if (const std::optional<std::string> figure = findMachineFigure(requestText, expectedReply)) {
        std::cerr << base << ".reply is refused: " << *figure << "\n";
        return 1;
    }
    const int request = open(requestPath.c_str(), O_RDONLY);
    if (request < 0) {
        std::cerr << "cannot read " << requestPath << "\n";
        return 2;
    }
    ServerRun run;
    try {
        run = runServer(server, request);
    } catch (const std::runtime_error& error) {
        std::cerr << error.what() << " on " << requestPath << "\n";
        return 2;
    }

    bool passed = true;
    size_t mismatch = findMismatch(expectedReply, run.output);
    if (mismatch != std::string_view::npos) {
        std::cerr << "reply differs from " << base << ".reply at byte " << mismatch << "\n--- expected\n"
                  << visible(expectedReply) << "\n--- actual\n"
                  << visible(run.output) << "\n";
        passed = false;
    }
    if (run.status != expectedStatus) {
        std::cerr << "exit status " << run.status << ", expected " << expectedStatus << "\n";
        passed = false;
    }
    return passed ? 0 : 1;
}

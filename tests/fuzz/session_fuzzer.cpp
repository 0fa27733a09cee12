// Drives whole protocol sessions through the command loop in process. The input is a session text:
// its lines go to the server one at a time as the client's request lines, except lines starting with
// "@", which the fuzzer expands:
//   @model N            the current model text becomes seed model N (modulo their number)
//   @model              the current model text becomes the following lines, up to a line "."
//   @edit OFFSET LEN T  replaces LEN characters of the current model text at OFFSET by the text T
//   @load, @load2       sends the current model with newXMLSystem3 or newXMLSystem2
//   @state K            sends symbolic state K (modulo their number, 0 without K) of those the
//                       last getInitialState reply and the getTransitions replies since gave
//   @cstate REST        sends the concrete state of the last concrete simulation reply, in request
//                       form, followed by REST (the delay and the transition) on the same line,
//                       then its end mark
// A quarter of the sessions (by the input's first byte) start with getSystemInfo, which turns progress
// lines on, so that the progress path of every query kind is fuzzed as well.
// The seed models are the example and benchmark models and the XML fuzzer's corpus. Each reply must
// be framed: it starts with "ok" or "error" (after any progress lines) and ends as its command's reply
// ends, an error reply is one escaped message, and no second header follows the first. The loop may
// only end because the input ended or "quit" came, never on an internal error, and after the session
// the server still answers "version". Any of these failing aborts with the session on stderr.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/base/random_generator.h"
#include "server/command_loop.h"
#include "server/server_commands.h"
#include "server/server_state.h"
#include "server/standard_stages.h"

namespace {

std::vector<std::string> seedModels;

void addSeedModels(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::ranges::sort(files);
    for (const auto& file : files) {
        std::ifstream stream(file, std::ios::binary);
        seedModels.emplace_back(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

[[noreturn]] void finding(const std::string& what, std::string_view session, std::string_view output) {
    std::fprintf(stderr, "session fuzzer: %s\n--- session sent\n%.*s\n--- replies\n%.*s\n---\n", what.c_str(),
                 static_cast<int>(session.size()), session.data(), static_cast<int>(output.size()),
                 output.data());
    __builtin_trap();
}

// The input side of the session: hands the server one request line at a time, expanding the
// fuzzer's lines as they come, and checks the replies written since the previous line. Since a
// command reads its whole request before it answers, every reply lies between two reads.
class SessionInput : public std::streambuf {
  public:
    SessionInput(std::string_view input, const std::ostringstream& replies) : replies(replies) {
        if (!input.empty() && static_cast<unsigned char>(input.front()) % 4 == 0)
            script.emplace_back("getSystemInfo");
        for (std::string& line : splitLines(input))
            script.push_back(std::move(line));
    }

    // Checks what was written after the last line was read.
    void checkReplies() {
        const std::string output = replies.str();
        std::string_view reply = std::string_view(output).substr(checked);
        checked = output.size();
        if (reply.empty()) return;
        checkReply(reply);
        capture(reply);
        command.clear();
    }

    const std::string& sent() const { return transcript; }

  protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        checkReplies();
        while (pending.empty()) {
            if (script.empty()) return traits_type::eof();
            std::string line = std::move(script.front());
            script.pop_front();
            expand(line);
        }
        current = std::move(pending.front()) + '\n';
        pending.pop_front();
        transcript += current;
        if (command.empty() && current != "\n") command = current.substr(0, current.size() - 1);
        setg(current.data(), current.data(), current.data() + current.size());
        return traits_type::to_int_type(*gptr());
    }

  private:
    void expand(const std::string& line) {
        if (!startsWith(line, "@")) {
            pending.push_back(line);
            return;
        }
        std::istringstream words(line.substr(1));
        std::string word;
        words >> word;
        if (word == "model") {
            size_t index = 0;
            if (words >> index) {
                if (!seedModels.empty()) model = seedModels[index % seedModels.size()];
                return;
            }
            model.clear();
            while (!script.empty()) {
                std::string modelLine = std::move(script.front());
                script.pop_front();
                if (modelLine == ".") break;
                model += modelLine + '\n';
            }
        } else if (word == "edit") {
            size_t offset = 0;
            size_t length = 0;
            if (!(words >> offset >> length)) return;
            std::string text;
            std::getline(words >> std::ws, text);
            model.replace(offset % (model.size() + 1), length, text);
        } else if (word == "load" || word == "load2") {
            pending.push_back(word == "load" ? "newXMLSystem3" : "newXMLSystem2");
            for (std::string& modelLine : splitLines(model))
                pending.push_back(std::move(modelLine));
            pending.push_back(".");
        } else if (word == "state") {
            size_t index = 0;
            words >> index;
            if (symbolicStates.empty()) return;
            for (std::string& stateLine : splitLines(symbolicStates[index % symbolicStates.size()]))
                pending.push_back(std::move(stateLine));
        } else if (word == "cstate") {
            std::string rest;
            std::getline(words >> std::ws, rest);
            pending.push_back(concreteState + rest);
            pending.push_back(".");
        }
    }

    void checkReply(std::string_view reply) {
        const std::string output = replies.str();
        auto fail = [&](const std::string& what) {
            finding(what + " (" + command + ")", transcript, output);
        };
        const bool query =
            command == "modelCheck" || command == "modelCheckFromState" || command == "concreteModelCheck";
        while (query && startsWith(reply, "progress\n")) {
            const size_t end = reply.find('\n', 9);
            if (end == std::string_view::npos) fail("cut progress line");
            reply.remove_prefix(end + 1);
        }
        if (startsWith(reply, "error\n")) {
            std::string_view message = reply.substr(6);
            if (!endsWith(message, ".\n")) fail("error reply not ended by its mark");
            message.remove_suffix(2);
            for (size_t at = message.find('.'); at != std::string_view::npos; at = message.find('.', at)) {
                size_t run = message.find_first_not_of('.', at);
                if (run == std::string_view::npos) run = message.size();
                if ((run - at) % 2 != 0) fail("error message with an undoubled dot: a second reply inside");
                at = run;
            }
            return;
        }
        if (!startsWith(reply, "ok\n")) fail("reply without ok or error");
        // A query's reply ends with its trace section, a rejected model's with "0" after the entries.
        const bool model = startsWith(command, "newXMLSystem");
        const bool ended =
            query ? endsWith(reply, "\n") : endsWith(reply, ".\n") || (model && endsWith(reply, "\n.\n0\n"));
        if (!ended) fail("reply not ended as its command's");
        // Only the model description shows names of the client's choosing as whole lines.
        if (!model && (reply.find("\nerror\n") != std::string_view::npos ||
                       reply.find("\nok\n") != std::string_view::npos))
            fail("second reply header inside a reply");
    }

    // Keeps the states of simulation replies for the fuzzer's @state and @cstate lines.
    void capture(std::string_view reply) {
        if (!startsWith(reply, "ok\n")) return;
        const std::string_view body = reply.substr(3);
        if (command == "getInitialState") {
            symbolicStates.assign(1, std::string(body));
        } else if (command == "getTransitions") {
            captureTargets(splitLines(body));
        } else if (command == "concreteGetInitial" || command == "concreteGetSuccessor") {
            // Reply form "P l_1 .. l_P N" then a value and a rate per value; request form "0 P l_1 ..
            // l_P N" then the values.
            std::istringstream numbers(std::string(body.substr(0, body.find('\n'))));
            std::ostringstream request;
            size_t processes = 0;
            if (!(numbers >> processes) || processes > 4096) return;
            request << "0 " << processes << ' ';
            std::string word;
            for (size_t i = 0; i < processes && numbers >> word; ++i)
                request << word << ' ';
            size_t values = 0;
            if (!(numbers >> values) || values > 4096) return;
            request << values << ' ';
            for (size_t i = 0; i < values && numbers >> word; ++i) {
                request << word << ' ';
                numbers >> word;
            }
            concreteState = request.str();
        }
    }

    // Keeps the target state of each record of a getTransitions reply: the record kind, the source
    // state, the edges up to an end mark, the target state.
    void captureTargets(const std::vector<std::string>& lines) {
        size_t at = 0;
        // A state: the locations, each constraint followed by its end mark, a "." line, the variables.
        auto skipState = [&]() {
            if (at + 1 >= lines.size() || lines[at + 1] != ".") return false;
            at += 2;
            while (at < lines.size() && lines[at] != ".") {
                if (at + 1 >= lines.size() || lines[at + 1] != ".") return false;
                at += 2;
            }
            at += 3;
            return at <= lines.size();
        };
        while (at < lines.size() && lines[at] == "0") {
            ++at;
            if (!skipState()) return;
            at += 2;
            const size_t start = at;
            if (!skipState()) return;
            std::string state;
            for (size_t line = start; line < at; ++line)
                state += lines[line] + '\n';
            symbolicStates.push_back(std::move(state));
        }
    }

    const std::ostringstream& replies;
    std::deque<std::string> script;
    std::deque<std::string> pending;
    std::string current;
    std::string transcript;
    std::string command;
    std::string model;
    // The last initial state, then the targets of the getTransitions replies since.
    std::vector<std::string> symbolicStates;
    std::string concreteState;
    size_t checked = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path source = KALVEX_SOURCE_DIR;
    for (const char* folder : {"tests/models", "bench/models", "tests/fuzz/corpus/xml_fuzzer"})
        addSeedModels(source / folder);
    registerStandardStages(pipeline::standardStages());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ServerState& state = serverState();
    state.reset();
    srand48(1);
    srandom(1);
    base::RandomGenerator::setSeed(1);

    std::ostringstream replies;
    SessionInput input(std::string_view(reinterpret_cast<const char*>(data), size), replies);
    std::istream in(&input);
    Session session{in, replies, state};
    if (runCommandLoop(session, serverCommands()) != 0)
        finding("the session ended on an internal error", input.sent(), replies.str());
    input.checkReplies();

    std::istringstream versionRequest("version\n");
    std::ostringstream versionReply;
    Session after{versionRequest, versionReply, state};
    runCommandLoop(after, serverCommands());
    if (!startsWith(versionReply.str(), "ok\n") || !endsWith(versionReply.str(), ".\n"))
        finding("version not answered after the session", input.sent(), replies.str() + versionReply.str());
    // For reading what a session did when an input is run on its own.
    if (std::getenv("SESSION_FUZZER_SHOW") != nullptr)
        std::fprintf(stderr, "--- session sent\n%s\n--- replies\n%s\n", input.sent().c_str(),
                     replies.str().c_str());
    state.dropSystem();
    return 0;
}

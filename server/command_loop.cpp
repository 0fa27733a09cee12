#include "server/command_loop.h"

#include <algorithm>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "foundation/base/exceptions.h"
#include "server/protocol_errors.h"
#include "server/reply_writer.h"
#include "server/request_reader.h"

namespace {

const Command* findCommand(std::span<const Command> commands, std::string_view line) {
    auto found = std::ranges::find(commands, line, &Command::word);
    return found != commands.end() ? &*found : nullptr;
}

enum class Outcome { carryOn, internalError };

// Runs one handler; the reply to a failure is written here, the only place failures are caught. The
// handler's reply is built whole before any of it is written, so a failure part-way through it is
// answered by the error reply alone.
Outcome execute(Session& session, const Command* command, const std::string& line) {
    try {
        if (command == nullptr) throw ProtocolError("%s: Unknown command", line.c_str());
        std::ostringstream reply;
        reply.imbue(session.out.getloc());
        Session handlerSession{session.in, reply, session.state, session.progress};
        command->handler(handlerSession);
        writeText(session.out, reply.view());
    } catch (const ProtocolError& error) {
        writeErrorReply(session.out, error.what());
    } catch (const InputError& error) {
        writeErrorReply(session.out, error.what());
    } catch (const std::bad_alloc&) {
        // The failed command may have left the model checker half-built; the model itself is kept.
        writeText(session.out, "error\n$memory_exhausted\n.\n");
        session.state.dropModelChecker();
    } catch (const Bug& error) {
        // A broken invariant of the engine: nothing it holds can be trusted any more, so the process
        // ends after the reply.
        writeErrorReply(session.out, error.what());
        return Outcome::internalError;
    } catch (const std::exception& error) {
        // The client's model, query or options caused it, or a library refused an argument (its
        // std::logic_error too): the command failed, the server goes on. The failed job may have left
        // the model checker half-used, so the next command builds a fresh one from the current model.
        writeErrorReply(session.out, error.what());
        session.state.dropModelChecker();
    }
    return Outcome::carryOn;
}

}  // namespace

int runCommandLoop(Session& session, std::span<const Command> commands) {
    for (;;) {
        std::optional<std::string> line = readLine(session.in, maxCommandLineLength);
        if (!line) {
            session.state.dropModelChecker();
            return 0;
        }
        if (line->empty()) continue;

        const Command* command = findCommand(commands, *line);
        if (command != nullptr && command->handler == nullptr) return 0;
        Outcome outcome = execute(session, command, *line);
        session.out.flush();
        if (outcome == Outcome::internalError) return 1;
    }
}

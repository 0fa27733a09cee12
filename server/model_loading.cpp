#include "server/model_loading.h"

#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "foundation/base/exceptions.h"
#include "language/model/position.h"
#include "language/typecheck/load_xml_model.h"
#include "runtime/concrete_state.h"
#include "runtime/runtime_errors.h"
#include "runtime/symbolic_state.h"
#include "server/protocol_errors.h"
#include "server/reply_writer.h"
#include "server/request_reader.h"

namespace {

// The place of an entry that concerns the model as a whole rather than a piece of its text.
void writeWholeModelPlace(std::ostream& out) {
    writeEscaped(out, "/nta");
    writeText(out, "0 0 0 0\n");
}

// An error of the model as a whole, with no place in its text.
void writeModelError(std::ostream& out, std::string_view message) {
    writeText(out, "error\n");
    writeWholeModelPlace(out);
    writeEscaped(out, message);
}

// An error found in no piece of the text (a cycle over several priority declarations, code made
// without a source) carries the span of no source, (0, 2147483647). The text is numbered from 1, so a
// span that starts at 0 or runs to that end lies outside it: looked up, it would give a negative column
// on the model's first line or a column far beyond its last.
bool hasPlaceInText(const Ardun::diagnostic_t& diagnostic) {
    const Ardun::position_t wholeText;
    return diagnostic.startPosition != wholeText.start && diagnostic.endPosition != wholeText.end;
}

// The model's errors, then the failure that stopped it from being read or built (if any), then its
// warnings.
void writeRejection(std::ostream& out, const Ardun::TimedAutomataSystem& system,
                    const std::optional<std::string>& failure) {
    writeText(out, "ok\n");
    writeDiagnostics(out, "error", system.getErrors());
    if (failure) writeModelError(out, *failure);
    writeDiagnostics(out, "warning", system.getWarnings());
    writeText(out, ".\n0\n");
}

void writeUndefinedInitialState(std::ostream& out) {
    writeText(out, "ok\n");
    writeModelError(out, "$The_initial_state_is_undefined");
    writeText(out, ".\n0\n");
}

std::string variableName(const System& system, int32_t index) {
    return system.getVariable(index)->getName();
}

void writeDescription(std::ostream& out, const Ardun::TimedAutomataSystem& document, const System& system,
                      int variant) {
    writeText(out, "ok\n");
    writeDiagnostics(out, "warning", document.getWarnings());
    writeText(out, ".\n1\n");

    std::vector<std::string> variables;
    for (int32_t index : system.getIntVariableIndices())
        variables.push_back(variableName(system, index));
    for (int32_t index : system.getMetaVariableIndices()) {
        std::string name = variableName(system, index);
        if (!name.starts_with('#')) variables.push_back(std::move(name));
    }
    writeNameList(out, variables);

    std::vector<std::string> clocks;
    const System::IndexList& clockIndices = system.getClockIndices();
    for (size_t clock = 0; clock < clockIndices.size(); ++clock) {
        if (static_cast<int32_t>(clock) != tauClock)
            clocks.push_back(variableName(system, clockIndices[clock]));
    }
    writeNameList(out, clocks);

    for (const ProcessHandle& process : system.getStaticProcesses()) {
        writeText(out, process->name);
        writeText(out, "\n");
        writeText(out, process->templateName);
        writeText(out, "\n");
        for (const auto& [parameter, value] : process->localDeclarations) {
            writeText(out, parameter);
            writeText(out, "\n");
            writeEscaped(out, value);
        }
        writeText(out, ".\n");
        if (variant == 3) writeText(out, ".\n");
    }
    writeText(out, ".\n");

    const std::vector<System::GanttChart>& charts = system.getGanttCharts();
    writeText(out, std::to_string(charts.size()));
    for (const System::GanttChart& chart : charts) {
        writeText(out, " ");
        writeText(out, chart.name);
    }
    writeText(out, "\n.\n");
}

// True when the initial state is defined; the state goes straight back to the pool. A model that
// computes with floating-point values is simulated only, so its invariants are read on the concrete
// initial state: a zone holds neither its doubles nor its fractional clock bounds.
bool initialStateDefined(System& system) {
    try {
        if (system.usesFloatingPoint)
            std::unique_ptr<ConcreteState>(system.createInitialConcreteState());
        else
            system.createInitialSymbolicState(nullptr)->release();
        return true;
    } catch (const InitialStateUndefinedException&) {
        return false;
    }
}

// Runs one step of the load. Whatever stops it (memory running out, a value the model cannot have)
// is a fault of the model, returned as its message; a Bug is none and goes on to the command loop.
template <class Step>
std::optional<std::string> failureOf(Step step) {
    try {
        step();
        return std::nullopt;
    } catch (const Bug&) {
        throw;
    } catch (const std::bad_alloc&) {
        return "$memory_exhausted";
    } catch (const std::exception& error) {
        return error.what();
    }
}

// A model that cannot be read is answered by an error reply and changes nothing. One that can is either
// loaded whole or rejected; one that cannot be built is rejected with the failure as an error of the
// whole model and leaves no current system, as compile errors do.
void loadSystem(Session& session, int variant) {
    ServerState& state = session.state;
    state.dropModelChecker();
    std::string text;
    if (!readBlock(session.in, text)) throw ProtocolError("Protocol violation when receiving system");

    const bool newSyntax = !state.oldSyntax;
    auto loaded = std::make_unique<Ardun::TimedAutomataSystem>();
    loadXmlModelBuffer(text.c_str(), *loaded, newSyntax);
    if (loaded->hasErrors()) {
        writeRejection(session.out, *loaded, std::nullopt);
        return;
    }

    state.dropSystem();
    state.currentSystem = std::move(loaded);
    state.currentModelText = std::move(text);
    state.currentModelNewSyntax = newSyntax;
    Ardun::TimedAutomataSystem& document = *state.currentSystem;
    bool defined = false;
    std::ostringstream description;
    const std::optional<std::string> failure = failureOf([&] {
        SystemHandle system = state.obtainModelChecker().getSystem();
        if (document.hasErrors()) return;
        defined = initialStateDefined(*system);
        if (defined) writeDescription(description, document, *system, variant);
    });
    if (failure || document.hasErrors()) {
        writeRejection(session.out, document, failure);
        state.dropSystem();
    } else if (!defined) {
        writeUndefinedInitialState(session.out);
        state.dropSystem();
    } else {
        writeText(session.out, description.view());
    }
}

}  // namespace

void writeDiagnostics(std::ostream& out, const char* label,
                      const std::vector<Ardun::diagnostic_t>& diagnostics) {
    for (const Ardun::diagnostic_t& diagnostic : diagnostics) {
        writeText(out, label);
        writeText(out, "\n");
        if (hasPlaceInText(diagnostic)) {
            writeEscaped(out, diagnostic.start.path);
            // Columns count from 1 at the start of the position's line.
            long startColumn = static_cast<long>(diagnostic.startPosition) - diagnostic.start.position + 1;
            long endColumn = static_cast<long>(diagnostic.endPosition) - diagnostic.end.position + 1;
            writeText(out, std::to_string(diagnostic.start.line) + " " + std::to_string(startColumn) + " " +
                               std::to_string(diagnostic.end.line) + " " + std::to_string(endColumn) + "\n");
        } else {
            writeWholeModelPlace(out);
        }
        writeEscaped(out, diagnostic.message);
    }
}

void writeNameList(std::ostream& out, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        writeText(out, name);
        writeText(out, " ");
    }
    writeText(out, "\n.\n");
}

void handleNewXMLSystem2(Session& session) {
    loadSystem(session, 2);
}

void handleNewXMLSystem3(Session& session) {
    loadSystem(session, 3);
}

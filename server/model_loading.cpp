#include "server/model_loading.h"

#include <memory>
#include <string>

#include "language/typecheck/load_xml_model.h"
#include "runtime/runtime_errors.h"
#include "runtime/symbolic_state.h"
#include "server/protocol_errors.h"
#include "server/reply_writer.h"
#include "server/request_reader.h"

namespace {

void writeRejection(std::ostream& out, const Ardun::TimedAutomataSystem& system) {
    writeText(out, "ok\n");
    writeDiagnostics(out, "error", system.getErrors());
    writeDiagnostics(out, "warning", system.getWarnings());
    writeText(out, ".\n0\n");
}

void writeUndefinedInitialState(std::ostream& out) {
    writeText(out, "ok\nerror\n");
    writeEscaped(out, "/nta");
    writeText(out, "0 0 0 0\n");
    writeEscaped(out, "$The_initial_state_is_undefined");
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

// True when the initial state is defined; the state goes straight back to the pool.
bool initialStateDefined(System& system) {
    try {
        system.createInitialSymbolicState(nullptr)->release();
        return true;
    } catch (const InitialStateUndefinedException&) {
        return false;
    }
}

void loadSystem(Session& session, int variant) {
    ServerState& state = session.state;
    state.dropModelChecker();
    std::string text;
    if (!readBlock(session.in, text)) throw ProtocolError("Protocol violation when receiving system");

    const bool newSyntax = !state.oldSyntax;
    auto loaded = std::make_unique<Ardun::TimedAutomataSystem>();
    loadXmlModelBuffer(text.c_str(), *loaded, newSyntax);
    if (loaded->hasErrors()) {
        writeRejection(session.out, *loaded);
        return;
    }

    state.dropSystem();
    state.currentSystem = std::move(loaded);
    state.currentModelText = std::move(text);
    state.currentModelNewSyntax = newSyntax;
    ModelChecker& checker = state.obtainModelChecker();
    Ardun::TimedAutomataSystem& document = *state.currentSystem;
    if (document.hasErrors()) {
        writeRejection(session.out, document);
        state.dropSystem();
        return;
    }
    SystemHandle system = checker.getSystem();
    if (!initialStateDefined(*system)) {
        writeUndefinedInitialState(session.out);
        state.dropSystem();
        return;
    }
    writeDescription(session.out, document, *system, variant);
}

}  // namespace

void writeDiagnostics(std::ostream& out, const char* label,
                      const std::vector<Ardun::diagnostic_t>& diagnostics) {
    for (const Ardun::diagnostic_t& diagnostic : diagnostics) {
        writeText(out, label);
        writeText(out, "\n");
        writeEscaped(out, diagnostic.start.path);
        // Columns count from 1 at the start of the position's line.
        long startColumn = static_cast<long>(diagnostic.startPosition) - diagnostic.start.position + 1;
        long endColumn = static_cast<long>(diagnostic.endPosition) - diagnostic.end.position + 1;
        writeText(out, std::to_string(diagnostic.start.line) + " " + std::to_string(startColumn) + " " +
                           std::to_string(diagnostic.end.line) + " " + std::to_string(endColumn) + "\n");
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

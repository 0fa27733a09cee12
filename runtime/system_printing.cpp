// The System's readable text: the state line of statistical checking and of the states' print
// operations ("( P.a Q.b ) x=1 y=2 ", a floating-point variable by its double value), the "layout"
// listing of the variables, and the reset of the coverage statistics that statistical runs gather in
// the locations and edges.
#include <ostream>

#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/public_state.h"
#include "runtime/system.h"
#include "runtime/variables.h"

std::ostream& System::printLocations(PublicState& state, std::ostream& out, const char* mask) const {
    out << "( ";
    const int32_t processes = static_cast<int32_t>(staticProcesses.size()) + state.getExtendedProcessCount();
    for (int32_t i = 0; i < processes; ++i) {
        if (mask != nullptr && mask[i] == 0) continue;
        // A spawned process that has ended has no location.
        const Location* location = state.getLocation(i);
        if (location == nullptr) continue;
        out << getProcess(i)->name << '.' << location->getName() << ' ';
    }
    return out << ')';
}

void System::printVariables(PublicState& state, std::ostream& out) const {
    for (int32_t index : stateVariableIndices) {
        Variable* variable = getVariable(index);
        out << variable->getName() << '=';
        if (dynamic_cast<FPVariable*>(variable) != nullptr)
            out << variable->getDoubleValue(state);
        else
            out << variable->getValue(state);
        out << ' ';
    }
}

std::ostream& System::printState(PublicState& state, std::ostream& out, const char* mask) const {
    printLocations(state, out, mask) << ' ';
    printVariables(state, out);
    return out << '\n';
}

void System::printLayout(std::ostream& out) const {
    for (const VariableHandle& variable : staticVariables) {
        variable->printLayout(out);
        out << '\n' << std::flush;
    }
}

void System::resetStatistics() {
    for (int32_t number = 0; number < locationTable.size(); ++number) {
        Location* location = locationTable.at(number);
        location->entered = 0;
        location->timeSpent = 0;
    }
    for (const ProcessHandle& process : staticProcesses)
        for (const EdgeHandle& edge : process->getEdges())
            edge->visits = 0;
}

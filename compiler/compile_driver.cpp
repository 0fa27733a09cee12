// The translation of a checked model into its run-time System, step by step: global layout, the
// location table, the processes, their I/O declarations, progress measures, gantt charts, the before-
// and after-update expressions, priorities and the model's flags. Evaluation errors of any step
// become compile errors at the evaluated expression's span.
//
// Two start-up switches look at the result: KALVEX_DEBUG_VM prints the layout tree, the variable
// layout and the byte code to standard error and compiling goes on; KALVEX_COMPILE_ONLY prints the
// compile-only listing to standard output and ends the process with status 0.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/symbol.h"
#include "runtime/location_table.h"
#include "runtime/runtime_errors.h"
#include "runtime/system.h"

namespace {

// Locations are counted (instances times template locations, summed over the processes) in 64 bits
// and saturated, so the location table refuses a count it cannot hold rather than a wrapped one.
uint32_t saturatedLocationCount(uint64_t count) {
    return count > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(count);
}

}  // namespace

SystemHandle Compiler::compile() {
    try {
        return compileSteps();
    } catch (const CannotEvaluateExpression& error) {
        const auto [start, end] = error.getPosition();
        throw CompileError(error.what(), start, end);
    }
}

SystemHandle Compiler::compileSteps() {
    startCompilation();
    const bool hasGlobalState = layoutGlobalDeclarations();

    uint64_t locationCount = 0;
    std::vector<uint64_t> instanceCounts;
    for (const Ardun::instance_t& process : document->getProcesses()) {
        uint64_t instances = 1;
        const Symbol* node = rootSymbol->resolve(process.uid);
        for (uint32_t parameter = 0; parameter < process.unbound; ++parameter, node = node->getFirstChild()) {
            instances = saturatedProduct(instances, valueCount(node->lower, node->upper));
        }
        instanceCounts.push_back(instances);
        locationCount =
            saturatedSum(locationCount, saturatedProduct(instances, process.templ->locations.size()));
    }
    LocationTable::checkLocationCount(saturatedLocationCount(locationCount));
    // Within the table's limit a process set can still be too large for the memory.
    size_t processNumber = 0;
    for (const Ardun::instance_t& process : document->getProcesses()) {
        const uint64_t instances = instanceCounts[processNumber++];
        if (process.unbound == 0) continue;
        const uint64_t parts = process.templ->locations.size() + process.templ->edges.size();
        claimExpansion(
            instances,
            saturatedSum(elementBytes::process, saturatedProduct(parts, elementBytes::processPart)),
            {process.parameters[0].getType().getPosition().start,
             process.parameters[process.unbound - 1].getType().getPosition().end},
            "process set " + process.uid.getName());
    }
    system->reserveLocations(saturatedLocationCount(locationCount));

    for (const Ardun::instance_t& process : document->getProcesses()) {
        std::vector<int32_t> values;
        instantiateTemplate(process.uid.getName(), rootSymbol->resolve(process.uid), values, false);
    }
    applyIODeclarations(document->getGlobals().iodecls);
    system->syncKind = document->syncKind;
    compileProgressMeasures(document->getGlobals().progress);
    compileGanttCharts(document->getGlobals().ganttCharts);
    if (!document->getBeforeUpdate().empty())
        system->addBeforeUpdate(compileProgramExpression(document->getBeforeUpdate()));
    if (!document->getAfterUpdate().empty())
        system->addAfterUpdate(compileProgramExpression(document->getAfterUpdate()));
    if (document->hasPriorities()) compilePriorities();

    system->hasClocks = hasGlobalState;
    system->hasClockRates = document->hasClockRates();
    system->hasStrictInvariants = document->hasStrictInvariants();
    system->hasStrictLowerBoundOnControllableEdges = document->hasStrictLowerBoundOnControllableEdges();
    system->hasClockGuardsOnUrgentEdges = document->hasClockGuardOnUrgentEdge;
    system->hasGuardedBroadcastReceivers = document->hasClockGuardOnBroadcastReceive;
    // Variables that queries add later stay out of state texts.
    system->modelIntVariableCount = static_cast<int32_t>(system->getIntVariableIndices().size());

    if (switches().debugVm) {
        printDebug(std::cerr);
        return system;
    }
    if (switches().compileOnly) {
        printListing(std::cout);
        std::exit(0);
    }
    return system;
}

void Compiler::printDebug(std::ostream& out) const {
    rootSymbol->dump(out, "");
    system->printLayout(out);
    out << std::endl;
    out << *program;
    out << std::endl;
}

void Compiler::printListing(std::ostream& out) const {
    out << "layout" << std::endl;
    for (const char* header : {"#index:const:value", "#index:clock:nr:name",
                               "#index:var:min:max:init:nr:name", "#index:meta:min:max:init:nr:name",
                               "#index:cost", "#index:location:flags:name", "#index:meta:min:max:name"})
        out << header << std::endl;
    system->printLayout(out);
    out << std::endl;

    out << "instructions" << std::endl << "#address: opcode" << std::endl;
    out << *program;
    out << std::endl;

    out << "processes" << std::endl << "#index:initial:name" << std::endl;
    const std::vector<ProcessHandle>& processes = system->getStaticProcesses();
    for (size_t i = 0; i < processes.size(); ++i)
        out << i << ':' << listings().initialLocations.at(i) << ':' << processes[i]->name << std::endl;
    out << std::endl;

    out << "locations" << std::endl << "#index:process:invariant" << std::endl;
    out << listings().locations.str();
    out << std::endl;

    out << "edges" << std::endl << "#process:source:target:guard:sync:update" << std::endl;
    out << listings().edges.str();
    out << std::endl;

    out << "expressions" << std::endl << "#address:reads:writes:text" << std::endl;
    out << listings().expressions.str();
    out.flush();
}

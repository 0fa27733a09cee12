// Preparation of the parsed system for the observer: the sender and receiver variables, the check
// that every instance line of the chart names a process, one process of its own for every member of
// a process set, the process identifiers, the chart's regions, and a template of its own for every
// process (the instrumentation writes each process's identifier into the edges of its template).
//
// The compiled network describes the system as it was before the translation, so the line check and
// the expansion of process sets see the compiled names of the processes, such as P(1,2).
#include "scenario/translator.h"

#include "runtime/process.h"
#include "runtime/runtime_errors.h"

#include <boost/format.hpp>

#include <algorithm>
#include <set>
#include <sstream>

namespace Ardun {

namespace {

// P(1,2) becomes P1_2.
std::string plainProcessName(const std::string& compiledName) {
    std::string name = compiledName;
    std::replace(name.begin(), name.end(), ',', '_');
    const auto open = name.find('(');
    if (open != std::string::npos) name.erase(open, 1);
    const auto close = name.find(')');
    if (close != std::string::npos) name.erase(close, 1);
    return name;
}

// The name of an edge's end: a location or a branch point.
std::string endName(const location_t* location, const branchpoint_t* branchpoint) {
    return location != nullptr ? location->uid.getName() : branchpoint->uid.getName();
}

instanceLine_t* findInstanceLine(template_t& chart, const std::string& name) {
    for (instanceLine_t& line : chart.instanceLines) {
        if (line.uid.getName() == name) return &line;
    }
    return nullptr;
}

}  // namespace

void Translator::prepareSystem() {
    names = ObserverNames();
    declareGlobalInt(names.srcName);
    declareGlobalInt(names.dstName);
    checkInstanceLines();
    system->setScenarioTranslated(true);
    expandProcessSets();

    int32_t identifier = 1;
    for (const instance_t& process : system->getProcesses())
        processIds[process.uid.getName()] = identifier++;

    regions = chart().getRegions();

    std::list<instance_t>& processes = system->getProcesses();
    for (instance_t& process : processes) {
        const template_t* shared = process.templ;
        const auto users = std::count_if(processes.begin(), processes.end(),
                                         [shared](const instance_t& other) { return other.templ == shared; });
        if (users < 2) continue;
        template_t* own = cloneTemplate(*shared, process.uid.getName());
        process.templ = own;
        // Member access on the process resolves in the template it now instantiates.
        process.uid.setType(type_t::createProcess(own->frame));
    }
}

void Translator::declareGlobalInt(std::string& name) {
    ident_t taken;
    while (resolve(name, taken))
        name += "_o";
    const type_t type =
        type_t::createRange(type_t::createPrimitive(INT), makeConstant(-32767), makeConstant(32767));
    system->addVariable(system->getGlobals(), applyPrefix(0, type), name, expression_t());
}

void Translator::checkInstanceLines() {
    std::set<std::string> processNames;
    for (const ProcessHandle& process : compiledSystem->getStaticProcesses())
        processNames.insert(process->name);

    for (instanceLine_t& line : scenario.templ->instanceLines) {
        std::string name;
        if (line.templ != nullptr) {
            name = line.templ->uid.getName();
            if (!line.mapping.empty()) {
                name += "(";
                bool first = true;
                const scope_t& parameters = line.templ->parameters;
                for (uint32_t i = 0; i < parameters.getSize(); ++i) {
                    auto argument = line.mapping.find(parameters[i]);
                    if (argument == line.mapping.end()) continue;
                    if (!first && line.arguments > 1) name += ",";
                    first = false;
                    name += substitutedCopy(argument->second, scenario).toString(false);
                }
                name += ")";
                line.uid.setName(name);
            }
        } else {
            name = line.uid.getName();
        }
        if (processNames.count(name) == 0)
            throw RuntimeError((boost::format("$No_such_TA_process: %1%") % name).str());
    }
}

void Translator::expandProcessSets() {
    std::list<instance_t>& processes = system->getProcesses();
    for (auto set = processes.begin(); set != processes.end();) {
        if (set->uid.getType().getKind() == PROCESS_SET) {
            system->removeProcess(set->uid);
            set = processes.begin();
        } else {
            ++set;
        }
    }

    for (const ProcessHandle& compiled : compiledSystem->getStaticProcesses()) {
        const std::string& compiledName = compiled->name;
        instanceLine_t* line = findInstanceLine(*scenario.templ, compiledName);
        if (compiledName.find('(') == std::string::npos) continue;

        ident_t templateSymbol;
        if (!resolve(compiled->templateName, templateSymbol) || templateSymbol.getData() == nullptr ||
            templateSymbol.getType().getKind() != INSTANCE) {
            throw TypeException(boost::format("$Not_a_template: %1%") % compiled->templateName);
        }
        const template_t& templ = *static_cast<instance_t*>(templateSymbol.getData())->templ;
        const std::string name = plainProcessName(compiledName);
        const ArgumentMap arguments = getMapping(compiled->localDeclarations, templ);
        instantiate(name, compiled->templateName, templ.unbound, arguments, 0);
        process(name.c_str());
        if (line != nullptr) line->uid.setName(name);
    }
}

ArgumentMap Translator::getMapping(const ParameterBindings& bindings, const template_t& templ) {
    ArgumentMap arguments;
    for (const auto& [parameterName, valueText] : bindings) {
        const int32_t index = templ.parameters.getIndexOf(parameterName);
        std::istringstream valueStream(valueText);
        int32_t value = 0;
        if (index < 0 || !(valueStream >> value)) throw RuntimeError("Error in Translator::getMapping().");
        arguments.emplace(templ.parameters[static_cast<uint32_t>(index)], makeConstant(value));
    }
    return arguments;
}

template_t* Translator::cloneTemplate(const template_t& source, const std::string& name) {
    template_t* remembered = currentTemplate;
    template_t* copy = beginTemplate(source, name + "Template");

    // Labels are resolved again by name, so that calls reach the functions declared anew; a select
    // variable hides a name of the template.
    for (const location_t& location : source.locations) {
        const std::string locationName = location.uid.getName();
        copy->addLocation(locationName, location.invariant.cloneIntoScopes(copy->frame, scope_t()),
                          expression_t());
        if (location.uid == source.init) procStateInit(locationName.c_str());
        if (location.uid.getType().is(COMMITTED)) {
            procStateCommit(locationName.c_str());
        } else if (location.uid.getType().is(URGENT)) {
            procStateUrgent(locationName.c_str());
        }
    }
    for (const branchpoint_t& branchpoint : source.branchpoints)
        procBranchpoint(branchpoint.uid.getName().c_str());

    for (const edge_t& edge : source.edges) {
        const std::string from = endName(edge.src, edge.srcb);
        const std::string to = endName(edge.dst, edge.dstb);
        procEdgeBegin(from.c_str(), to.c_str(), edge.control, edge.actname.c_str());
        for (uint32_t i = 0; i < edge.select.getSize(); ++i) {
            types.push_back(edge.select[i].getType());
            procSelect(edge.select[i].getName().c_str());
        }
        if (currentEdge != nullptr) {
            const scope_t select = currentEdge->select;
            if (!edge.guard.empty()) currentEdge->guard = edge.guard.cloneIntoScopes(select, copy->frame);
            if (!edge.assign.empty()) currentEdge->assign = edge.assign.cloneIntoScopes(select, copy->frame);
            if (!edge.sync.empty()) currentEdge->sync = edge.sync.cloneIntoScopes(select, copy->frame);
        }
        procEdgeEnd(from.c_str(), to.c_str());
    }

    if (!source.restricted.empty()) copy->restricted = source.restricted;
    copy->progress = source.progress;
    procEnd();
    currentTemplate = remembered;
    return copy;
}

}  // namespace Ardun

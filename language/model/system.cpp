/*
 * Records declarations and keeps each record and its symbol in step. A variable, template,
 * instance or process is first appended to a std::list, whose elements do not move, and its
 * address then becomes the symbol's data, so a name found in a frame leads to the record. The
 * constructor creates the global frame that the later calls declare into. An instance is bound
 * from an existing template or instance, and a process is copied from an instance.
 */
#include "language/model/system.h"

#include "foundation/base/exceptions.h"
#include "language/model/front_end_exceptions.h"

namespace Ardun {

// The record and its symbol are added before the duplicate is reported, so a builder that catches
// the error still finds the name (now the new symbol) in frame.
static variable_t* declareVariable(std::list<variable_t>& records, scope_t& frame, type_t type,
                                   const std::string& name, expression_t initialiser) {
    // Tested before addSymbol, since afterwards any non-empty name would be found. Only this scope
    // is searched, so a local may hide a name of an enclosing scope.
    bool duplicate = frame.getIndexOf(name) != -1;
    variable_t& variable = records.emplace_back();
    variable.uid = frame.addSymbol(name, std::move(type), &variable);
    if (duplicate) throw duplicateDefinitionError(name);
    variable.expr = std::move(initialiser);
    return &variable;
}

TimedAutomataSystem::TimedAutomataSystem() {
    // The frame has to exist first: a default scope_t is null and cannot take symbols. The clock
    // thereby becomes symbol 0 of the global frame.
    global.frame = scope_t::create();
    addVariable(global, type_t::createPrimitive(CLOCK), "t(0)", expression_t());
}

TimedAutomataSystem::~TimedAutomataSystem() = default;

variable_t* TimedAutomataSystem::addVariable(declarations_t& block, type_t type, const std::string& name,
                                             expression_t initialiser) {
    return declareVariable(block.variables, block.frame, std::move(type), name, std::move(initialiser));
}

variable_t* TimedAutomataSystem::addFunctionVariable(function_t& function, scope_t scope, type_t type,
                                                     const std::string& name, expression_t initialiser) {
    return declareVariable(function.variables, scope, std::move(type), name, std::move(initialiser));
}

void TimedAutomataSystem::addProgress(declarations_t& block, expression_t guard, expression_t measure) {
    block.progress.push_back(progress_t{std::move(guard), std::move(measure)});
}

ioDecl_t* TimedAutomataSystem::addIODecl() {
    return &global.iodecls.emplace_back();
}

void TimedAutomataSystem::addGantt(declarations_t& block, const gantt_t& chart) {
    block.ganttCharts.push_back(chart);
}

// Each copy is a second record for the same symbol, whose data still leads to the record in from.
// The two templates must differ, as the loop walks one list while appending to the other.
void TimedAutomataSystem::copyVariables(template_t& to, const template_t& from) {
    for (const variable_t& variable : from.variables) {
        to.variables.push_back(variable);
        to.frame.add(variable.uid);
    }
}

template_t& TimedAutomataSystem::initialiseTemplate(template_t& templ, const std::string& name,
                                                    scope_t parameters, type_t type) {
    templ.parameters = parameters;
    templ.frame = scope_t::createChild(global.frame);
    templ.frame.add(parameters);
    // Pointing at itself lets a template serve as the source in bindArguments, which passes
    // source.templ on.
    templ.templ = &templ;
    // A void pointer must be cast back to the type it was stored as. The cast makes that
    // instance_t* here, the same as for instances and processes.
    templ.uid = global.frame.addSymbol(name, std::move(type), static_cast<instance_t*>(&templ));
    templ.arguments = 0;
    templ.unbound = parameters.getSize();
    return templ;
}

template_t* TimedAutomataSystem::addTemplate(const std::string& name, scope_t parameters, bool isTA,
                                             const std::string& type, const std::string& mode) {
    type_t instanceType = isTA ? type_t::createInstance(parameters) : type_t::createLscInstance(parameters);
    template_t& templ = initialiseTemplate(templates.emplace_back(), name, parameters, instanceType);
    templ.dynamic = false;
    templ.isTA = isTA;
    templ.type = type;
    templ.mode = mode;
    return &templ;
}

template_t* TimedAutomataSystem::addDynamicTemplate(const std::string& name, scope_t parameters) {
    type_t instanceType = type_t::createInstance(parameters);
    template_t& templ = initialiseTemplate(dynamicTemplates.emplace_back(), name, parameters, instanceType);
    templ.isTA = true;
    templ.dynamic = true;
    templ.dynamicIndex = static_cast<int32_t>(dynamicTemplates.size() - 1);
    templ.isDefined = false;
    return &templ;
}

template_t* TimedAutomataSystem::findDynamicTemplate(const std::string& name) {
    for (template_t& templ : dynamicTemplates) {
        if (templ.uid.getName() == name) return &templ;
    }
    return nullptr;
}

// Dynamic templates are never removed, so the count alone tells whether the cache is current.
const std::vector<template_t*>& TimedAutomataSystem::getDynamicTemplates() {
    // The reference returned is to the cache itself, so a call made after another template was
    // added changes the contents an earlier caller still holds.
    if (dynamicTemplatePointers.size() != dynamicTemplates.size()) {
        dynamicTemplatePointers.clear();
        for (template_t& templ : dynamicTemplates)
            dynamicTemplatePointers.push_back(&templ);
    }
    return dynamicTemplatePointers;
}

// Arguments beyond the parameters of source have nothing to bind and are counted only.
void TimedAutomataSystem::bindArguments(instance_t& instance, const instance_t& source, scope_t parameters,
                                        const std::vector<expression_t>& arguments) {
    // Read before source's parameters are added, since instance.parameters becomes a handle on the
    // same scope. With one free parameter and a source that has two, unbound is 1 while the scope
    // ends up with 3 symbols.
    instance.unbound = parameters.getSize();
    instance.parameters = parameters;
    instance.parameters.add(source.parameters);
    // Earlier bindings are carried over. Given P(a, b), the instance Q(x) = P(1, x) maps a to 1
    // and b to x and has the parameters x, a, b. R = Q(5) keeps both bindings and maps x to 5:
    // free parameters stand first, so the arguments meet them by index.
    instance.mapping = source.mapping;
    instance.arguments = static_cast<uint32_t>(arguments.size());
    instance.templ = source.templ;
    for (uint32_t i = 0; i < arguments.size() && i < source.parameters.getSize(); ++i) {
        instance.mapping[source.parameters[i]] = arguments[i];
    }
}

instance_t* TimedAutomataSystem::declareInstance(std::list<instance_t>& records, const std::string& name,
                                                 type_t type, const instance_t& source, scope_t parameters,
                                                 const std::vector<expression_t>& arguments) {
    instance_t& instance = records.emplace_back();
    instance.uid = global.frame.addSymbol(name, std::move(type), &instance);
    bindArguments(instance, source, std::move(parameters), arguments);
    return &instance;
}

instance_t* TimedAutomataSystem::addInstance(const std::string& name, const instance_t& source,
                                             scope_t parameters, const std::vector<expression_t>& arguments) {
    // Built before parameters is moved away and before bindArguments extends that scope.
    type_t type = type_t::createInstance(parameters);
    return declareInstance(instances, name, std::move(type), source, std::move(parameters), arguments);
}

instance_t* TimedAutomataSystem::addLscInstance(const std::string& name, const instance_t& source,
                                                scope_t parameters,
                                                const std::vector<expression_t>& arguments) {
    type_t type = type_t::createLscInstance(parameters);
    return declareInstance(lscInstances, name, std::move(type), source, std::move(parameters), arguments);
}

void TimedAutomataSystem::setInstanceLineArguments(instance_t& line, const instance_t& source,
                                                   scope_t parameters,
                                                   const std::vector<expression_t>& arguments) {
    bindArguments(line, source, std::move(parameters), arguments);
}

void TimedAutomataSystem::addProcess(const instance_t& instance) {
    if (instance.templ == nullptr) throw Bug("A process must instantiate a template");
    instance_t& process = processes.emplace_back(instance);
    type_t type = process.unbound != 0 ? type_t::createProcessSet(instance.uid.getType())
                                       : type_t::createProcess(instance.templ->frame);
    // The new symbol has the instance's name and, as the latest, hides the instance's symbol in
    // lookups by name. The copied uid is replaced only in the process record.
    process.uid = global.frame.addSymbol(instance.uid.getName(), type, &process);
}

void TimedAutomataSystem::removeProcess(const ident_t& symbol) {
    // The argument may refer to the uid inside the record erased below, so the frame is handled
    // first and symbol is not used after the erase. Once the process's symbol is gone, its name
    // leads to the older symbol again, such as that of the instance.
    global.frame.remove(symbol);
    for (auto process = processes.begin(); process != processes.end(); ++process) {
        if (process->uid == symbol) {
            processes.erase(process);
            return;
        }
    }
}

void TimedAutomataSystem::beginChanPriority(expression_t channel) {
    priorities = true;
    chanPriorities.push_back(chanPriority_t{std::move(channel), {}});
}

// For "a, b < c" the head is a and the tail holds ',' with b, then '<' with c. beginChanPriority
// must have run first to supply the entry extended here.
void TimedAutomataSystem::addChanPriority(char separator, expression_t channel) {
    if (chanPriorities.empty()) throw Bug("addChanPriority without a chan priority declaration");
    chanPriorities.back().tail.emplace_back(separator, std::move(channel));
}

// A priority of 0 is stored but does not raise the flag, and setting a process back to 0 does not
// lower it.
void TimedAutomataSystem::setProcPriority(const std::string& name, int32_t priority) {
    if (priority != 0) priorities = true;
    procPriority[name] = priority;
}

int32_t TimedAutomataSystem::getProcPriority(const std::string& name) const {
    auto found = procPriority.find(name);
    return found == procPriority.end() ? 0 : found->second;
}

void TimedAutomataSystem::addPosition(int32_t position, int32_t offset, int32_t line,
                                      const std::string& path) {
    positions.add(static_cast<uint32_t>(position), offset, line, path);
}

const lineInfo_t& TimedAutomataSystem::findPosition(int32_t position) const {
    // Static because a reference to it is returned and has to outlive the call.
    static const lineInfo_t noLine;
    return positions.empty() ? noLine : positions.find(static_cast<uint32_t>(position));
}

// Lines are looked up at the time of the call, so positions have to be recorded before a
// diagnostic that refers to them.
diagnostic_t TimedAutomataSystem::makeDiagnostic(int32_t start, int32_t end,
                                                 const std::string& message) const {
    const lineInfo_t& endLine = findPosition(end);
    const lineInfo_t& startLine = findPosition(start);
    return diagnostic_t{startLine, endLine, start, end, message};
}

void TimedAutomataSystem::addError(int32_t start, int32_t end, const std::string& message) {
    errors.push_back(makeDiagnostic(start, end, message));
}

void TimedAutomataSystem::addWarning(int32_t start, int32_t end, const std::string& message) {
    warnings.push_back(makeDiagnostic(start, end, message));
}

}  // namespace Ardun

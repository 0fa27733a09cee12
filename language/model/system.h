// The parsed system: everything a model document declares, as the builders record it.
//
// It owns the global declarations, the templates, the instances made by the system line, the
// processes, the priorities, the before and after updates, the errors and warnings with the position
// table that turns their positions into lines, and the flags later stages read. Every declared thing
// is also a symbol in some scope whose data pointer leads to its record here.
//
// Who outlives whom: the global frame is the parent of every template frame, and a template frame
// (or the global frame) the parent of its function bodies' frames; those parent links are not
// counted. The system keeps the global declarations alive longer than anything nested in them, and
// symbols and scopes taken from it may be asked for their frame or parent only while it lives.
#ifndef KALVEX_LANGUAGE_MODEL_SYSTEM_H
#define KALVEX_LANGUAGE_MODEL_SYSTEM_H

#include "language/model/declarations.h"
#include "language/model/expression.h"
#include "language/model/position_table.h"
#include "language/model/statement.h"
#include "language/model/symbols.h"
#include "language/model/template.h"
#include "language/model/type.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Ardun {

// One chan priority declaration: head, then channels each after a separator: ',' keeps the level of
// the previous channel, '<' raises it.
struct chanPriority_t {
    expression_t head;  // empty for the word default
    std::list<std::pair<char, expression_t>> tail;

    // "chan priority a, b < c" (system_printer.cpp).
    std::string toString() const;
};

class SystemVisitor;

class TimedAutomataSystem {
  public:
    // Global declarations hold only the built-in clock "t(0)".
    TimedAutomataSystem();
    // Symbols' data pointers lead into this system's records, so a copy could not be made
    // consistent.
    TimedAutomataSystem(const TimedAutomataSystem&) = delete;
    TimedAutomataSystem& operator=(const TimedAutomataSystem&) = delete;
    virtual ~TimedAutomataSystem();

    // The global declarations come first so that they are destroyed last: every template frame has
    // the global frame as its uncounted parent.
    declarations_t global;

    std::string observerName;                      // the process the scenario translator adds
    bool hasClockGuardOnUrgentEdge = false;        // set by the type checker
    bool hasClockGuardOnBroadcastReceive = false;  // set by the type checker
    // Synchronisation style, written by the type checker: 0 none seen, 1 input/output, 2 CSP,
    // -1 both mixed.
    int32_t syncKind = 0;
    bool scenarioTranslated = false;

    std::list<chanPriority_t> chanPriorities;
    std::map<std::string, int32_t> procPriority;
    std::list<template_t> templates;
    std::list<template_t> dynamicTemplates;
    std::list<instance_t> instances;
    std::list<instance_t> lscInstances;
    std::list<instance_t> processes;

    std::list<template_t>& getTemplates() { return templates; }
    std::list<instance_t>& getProcesses() { return processes; }
    declarations_t& getGlobals() { return global; }
    std::list<chanPriority_t>& getChanPriorities() { return chanPriorities; }
    const std::list<chanPriority_t>& getChanPriorities() const { return chanPriorities; }
    expression_t getBeforeUpdate() const { return beforeUpdate; }
    expression_t getAfterUpdate() const { return afterUpdate; }
    void setBeforeUpdate(expression_t update) { beforeUpdate = std::move(update); }
    void setAfterUpdate(expression_t update) { afterUpdate = std::move(update); }

    const std::vector<diagnostic_t>& getErrors() const { return errors; }
    const std::vector<diagnostic_t>& getWarnings() const { return warnings; }
    bool hasErrors() const { return !errors.empty(); }
    bool hasWarnings() const { return !warnings.empty(); }
    void clearErrors() { errors.clear(); }
    void clearWarnings() { warnings.clear(); }

    // Flags that are only ever raised.
    bool hasPriorities() const { return priorities; }
    bool hasStrictInvariants() const { return strictInvariants; }
    bool hasClockRates() const { return clockRates; }
    bool hasStrictLowerBoundOnControllableEdges() const { return strictLowerBoundOnControllableEdges; }
    void recordStrictInvariant() { strictInvariants = true; }
    void recordClockRates() { clockRates = true; }
    void recordStrictLowerBoundOnControllableEdges() { strictLowerBoundOnControllableEdges = true; }
    bool isScenarioTranslated() const { return scenarioTranslated; }
    void setScenarioTranslated(bool translated) { scenarioTranslated = translated; }

    // Declarations. A name the frame already holds throws TypeException
    // "$Duplicate_definition_of <name>"; the record and its symbol stay, without the initialiser.
    variable_t* addVariable(declarations_t& block, type_t type, const std::string& name,
                            expression_t initialiser);
    // A local of a function body: listed with the function, declared in scope (the innermost block's).
    variable_t* addFunctionVariable(function_t& function, scope_t scope, type_t type, const std::string& name,
                                    expression_t initialiser);
    void addProgress(declarations_t& block, expression_t guard, expression_t measure);
    // A new, empty I/O declaration of the global block.
    ioDecl_t* addIODecl();
    void addGantt(declarations_t& block, const gantt_t& chart);
    // Lists every variable of from in to as well (same symbols and initialisers); the symbols keep
    // their owner.
    void copyVariables(template_t& to, const template_t& from);

    // Templates. The frame of a template is a child of the global frame holding its parameters, so
    // names in its body find the parameters first. No duplicate test is made here.
    template_t* addTemplate(const std::string& name, scope_t parameters, bool isTA, const std::string& type,
                            const std::string& mode);
    template_t* addDynamicTemplate(const std::string& name, scope_t parameters);
    // The first dynamic template of that name, or null.
    template_t* findDynamicTemplate(const std::string& name);
    // The dynamic templates in declaration order; entry i has dynamicIndex i.
    const std::vector<template_t*>& getDynamicTemplates();

    // Instantiations: source is the template or instance instantiated, parameters the new
    // instance's own free parameters (the scope gains source's parameters as well), arguments bind
    // source's parameters in order.
    instance_t* addInstance(const std::string& name, const instance_t& source, scope_t parameters,
                            const std::vector<expression_t>& arguments);
    instance_t* addLscInstance(const std::string& name, const instance_t& source, scope_t parameters,
                               const std::vector<expression_t>& arguments);
    // Binds an existing record (the instance part of an instance line) as an instance of source;
    // declares no symbol.
    void setInstanceLineArguments(instance_t& line, const instance_t& source, scope_t parameters,
                                  const std::vector<expression_t>& arguments);
    // Lists a copy of instance as a process and declares its name again, now for the process: of a
    // PROCESS type, or PROCESS_SET while parameters are still free.
    void addProcess(const instance_t& instance);
    void removeProcess(const ident_t& symbol);

    // Priorities. A channel priority, or a non-zero process priority, raises hasPriorities.
    void beginChanPriority(expression_t channel);
    // Extends the last chan priority declaration.
    void addChanPriority(char separator, expression_t channel);
    void setProcPriority(const std::string& name, int32_t priority);
    // 0 for a process without one.
    int32_t getProcPriority(const std::string& name) const;

    // Positions and diagnostics.
    void addPosition(int32_t position, int32_t offset, int32_t line, const std::string& path);
    const lineInfo_t& findPosition(int32_t position) const;
    // Before any position was recorded, the ends of the span resolve to an empty line record (line
    // 0), so a diagnostic can always be stored.
    void addError(int32_t start, int32_t end, const std::string& message);
    void addWarning(int32_t start, int32_t end, const std::string& message);

    // Walks every declaration, template, chart item, instance and process in a fixed order
    // (system_visitor.cpp).
    void accept(SystemVisitor& visitor);

  private:
    diagnostic_t makeDiagnostic(int32_t start, int32_t end, const std::string& message) const;
    template_t& initialiseTemplate(template_t& templ, const std::string& name, scope_t parameters,
                                   type_t type);
    void bindArguments(instance_t& instance, const instance_t& source, scope_t parameters,
                       const std::vector<expression_t>& arguments);
    // Appends an instance to records, declares it globally with type and binds its arguments.
    instance_t* declareInstance(std::list<instance_t>& records, const std::string& name, type_t type,
                                const instance_t& source, scope_t parameters,
                                const std::vector<expression_t>& arguments);

    bool priorities = false;
    bool strictInvariants = false;
    bool clockRates = false;
    bool strictLowerBoundOnControllableEdges = false;
    std::vector<template_t*> dynamicTemplatePointers;  // cache, rebuilt by getDynamicTemplates
    expression_t beforeUpdate;
    expression_t afterUpdate;
    std::vector<diagnostic_t> errors;
    std::vector<diagnostic_t> warnings;
    PositionTable positions;
};

}  // namespace Ardun

#endif

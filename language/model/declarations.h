// Blocks of declarations: the records of the variables, functions, progress measures, I/O
// declarations and gantt charts declared in one scope.
//
// The global declarations of a system, each template and each block of a function body hold one.
// Records sit in linked lists so that the data pointers of their symbols, and the plain pointers the
// builders keep, stay valid while more records are added.
#ifndef KALVEX_LANGUAGE_MODEL_DECLARATIONS_H
#define KALVEX_LANGUAGE_MODEL_DECLARATIONS_H

#include "language/model/expression.h"
#include "language/model/front_end_exceptions.h"
#include "language/model/symbols.h"
#include "language/model/type.h"

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Ardun {

class BlockStatement;

struct variable_t {
    ident_t uid;
    expression_t expr;  // the initialiser; empty when there is none

    // The declaration as model text, without ";" (system_printer.cpp).
    std::string toString() const;
};

struct function_t {
    ident_t uid;                      // of a FUNCTION type: the return type, then the labelled parameters
    std::set<ident_t> changes;        // what the body writes, filled by the type checker
    std::set<ident_t> depends;        // what the body reads, filled by the type checker
    std::list<variable_t> variables;  // the body's local variables, in declaration order
    std::unique_ptr<BlockStatement> body;  // null until the builder sets it

    function_t();
    ~function_t();  // out of line: the body's class is complete only there

    // The declaration with its body, as model text that reads back (system_printer.cpp).
    std::string toString() const;
};

struct progress_t {
    expression_t guard;  // empty when absent
    expression_t measure;
};

struct ioDecl_t {
    std::string instanceName;
    std::vector<expression_t> param;
    std::list<expression_t> inputs;   // channels reported with direction 0 (receive)
    std::list<expression_t> outputs;  // direction 1 (send)
    std::list<expression_t> csp;      // direction 2 (unmarked)
};

// One entry of a gantt chart.
struct ganttmap_t {
    scope_t parameters;  // the entry's select variables
    expression_t predicate;
    expression_t mapping;
};

struct gantt_t {
    std::string name;
    scope_t parameters;  // the chart's select variables
    std::list<ganttmap_t> mapping;
};

struct declarations_t {
    scope_t frame;
    std::list<variable_t> variables;
    std::list<function_t> functions;
    std::list<progress_t> progress;
    std::list<ioDecl_t> iodecls;
    std::list<gantt_t> ganttCharts;

    // Appends a function record, declares its symbol in frame with the record as data and points
    // out at it. The function is added even when the name was already declared in frame; the
    // result, false then, lets the caller report the duplicate.
    bool addFunction(type_t type, const std::string& name, function_t*& out);

    // Model text of the block (system_printer.cpp); skipFirst leaves out the first variable, the
    // built-in clock of the global block.
    std::string printTypedefs(const scope_t& scope) const;
    std::string printConstants() const;
    std::string printVariables(bool skipFirst) const;
    std::string printFunctions() const;
    std::string printDeclarations(bool skipFirst) const;
};

// The error of a name declared twice in one frame: "$Duplicate_definition_of <name>".
TypeException duplicateDefinitionError(const std::string& name);

}  // namespace Ardun

#endif

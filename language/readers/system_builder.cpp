// Templates, locations, branch points and edges, and where declarations are recorded.
#include "language/readers/system_builder.h"

#include "language/model/front_end_exceptions.h"

#include <algorithm>
#include <boost/format.hpp>

namespace Ardun {

SystemBuilder::SystemBuilder(TimedAutomataSystem* system) : StatementBuilder(system) {}

// Follows currentTemplate, which procBegin sets and procEnd clears, so the same declaration report
// lands in the template between those two calls and in the globals elsewhere.
declarations_t& SystemBuilder::currentDeclarations() {
    if (currentTemplate != nullptr) return *currentTemplate;
    return system->getGlobals();
}

void SystemBuilder::reportIfDeclaredHere(const char* name) {
    // Looks at the innermost scope alone, so reusing a name from an outer scope isn't reported.
    // The exception is built just for its text and not thrown, so the caller carries on.
    if (frames.back().getIndexOf(name) != -1) reportError(duplicateDefinitionError(name).what());
}

void SystemBuilder::pushParameterScope() {
    scope_t scope = scope_t::createChild(frames.back());
    scope.add(params);
    pushFrame(scope);
    // Starts a new scope so that the next declaration doesn't inherit these parameters.
    params = scope_t::create();
}

variable_t* SystemBuilder::addVariable(type_t type, const char* name, expression_t initialiser) {
    // The function is tested before the template, so a local of a function declared inside a
    // template goes to the function and its innermost scope, not to the template's declarations.
    if (currentFun != nullptr) {
        return system->addFunctionVariable(*currentFun, frames.back(), std::move(type), name,
                                           std::move(initialiser));
    }
    return system->addVariable(currentDeclarations(), std::move(type), name, std::move(initialiser));
}

bool SystemBuilder::addFunction(type_t type, const char* name) {
    // currentFun is handed over to be set; from then on addVariable records names as locals of
    // this function.
    return currentDeclarations().addFunction(std::move(type), name, currentFun);
}

// Opens a template with the parameters gathered in params, which must therefore be declared before
// this call. The name either continues a dynamic template declared earlier or adds a new template;
// both ways end with its frame pushed, for procEnd to pop.
void SystemBuilder::procBegin(const char* name, bool isTimedAutomaton, const std::string& type,
                              const std::string& mode) {
    currentTemplate = system->findDynamicTemplate(name);
    if (currentTemplate != nullptr) {
        // The body of a dynamic template declared earlier: its parameters must be the declared ones.
        const scope_t& declared = currentTemplate->parameters;
        if (declared.getSize() != params.getSize()) {
            reportError("Inconsistent parameters");
        } else {
            for (uint32_t i = 0; i < declared.getSize(); ++i) {
                // Compares by position, name and kind of type, and reports each differing
                // position: two mismatches give two errors. Unequal counts are caught above, which
                // keeps params[i] in range here.
                if (declared[i].getName() != params[i].getName() ||
                    declared[i].getType().getKind() != params[i].getType().getKind()) {
                    reportError("Inconsistent parameters");
                }
            }
        }
        // Set even after a mismatch, since the errors don't stop the body from being built.
        currentTemplate->isDefined = true;
    } else {
        // A duplicate is reported but still added, so the reports that follow have a
        // currentTemplate to go to.
        reportIfDeclaredHere(name);
        // A name listed in chartNames makes a chart even if the caller says timed automaton; type
        // and mode are passed on for charts and replaced by empty strings otherwise.
        const bool isChart =
            !isTimedAutomaton || std::find(chartNames.begin(), chartNames.end(), name) != chartNames.end();
        currentTemplate = isChart ? system->addTemplate(name, params, false, type, mode)
                                  : system->addTemplate(name, params, true, "", "");
    }
    pushFrame(currentTemplate->frame);
    params = scope_t::create();
}

void SystemBuilder::forgetCurrentItems() {
    currentEdge = nullptr;
    currentMessage = nullptr;
    currentCondition = nullptr;
    currentUpdate = nullptr;
}

// Clearing currentTemplate sends later declarations back to the globals, and popFrame undoes the
// push of procBegin.
void SystemBuilder::procEnd() {
    forgetCurrentItems();
    currentTemplate = nullptr;
    popFrame();
}

void SystemBuilder::procState(const char* name, bool hasInvariant, bool hasRate) {
    // The rate lies above the invariant.
    expression_t rate;
    // Popping must follow the flags exactly: an expression left behind would be taken by a later
    // report. Without a flag, a default-constructed expression stands for the missing label.
    if (hasRate) rate = popExpression();
    expression_t invariant;
    if (hasInvariant) invariant = popExpression();
    currentTemplate->addLocation(name, invariant, rate);
}

void SystemBuilder::markLocation(const char* name, nodekind_t mark, nodekind_t exclusive) {
    ident_t location;
    if (!resolveAs(name, LOCATION, location)) {
        reportError("$Location_expected");
    } else if (location.getType().is(exclusive)) {
        reportError("$States_cannot_be_committed_and_urgent_at_the_same_time");
    } else {
        location.setType(type_t::createPrefix(location.getType(), mark, currentSpan));
    }
}

void SystemBuilder::procStateCommit(const char* name) {
    markLocation(name, COMMITTED, URGENT);
}

void SystemBuilder::procStateUrgent(const char* name) {
    markLocation(name, URGENT, COMMITTED);
}

void SystemBuilder::procStateInit(const char* name) {
    ident_t location;
    if (resolveAs(name, LOCATION, location)) {
        // The name is looked up, so the location must have been declared already; a second call
        // replaces the first choice.
        currentTemplate->init = location;
    } else {
        reportError("$Location_expected");
    }
}

void SystemBuilder::procBranchpoint(const char* name) {
    currentTemplate->addBranchpoint(name);
}

// Starts an edge and pushes one scope whether or not both ends are found, so each call needs a
// matching procEdgeEnd. The source is checked first, and at most one error is reported per edge.
void SystemBuilder::procEdgeBegin(const char* from, const char* to, bool controllable, const char* action) {
    forgetCurrentItems();
    // Finding the name isn't enough: it may belong to a variable, so the kind is checked too.
    auto isEnd = [this](const char* name, ident_t& symbol) {
        return resolve(name, symbol) && (symbol.getType().is(LOCATION) || symbol.getType().is(BRANCHPOINT));
    };
    ident_t source;
    ident_t target;
    const char* failure = nullptr;
    if (!isEnd(from, source)) {
        failure = "$No_such_location_or_branchpoint_(source)";
    } else if (!isEnd(to, target)) {
        failure = "$No_such_location_or_branchpoint_(destination)";
    }
    if (failure != nullptr) {
        reportError(failure);
        // The labels of this edge must not land on the previous one; the scope keeps procEdgeEnd
        // balanced.
        currentEdge = nullptr;
        pushFrame(scope_t::createChild(frames.back()));
        return;
    }
    currentEdge = currentTemplate->addEdge(source, target, controllable, action != nullptr ? action : "");
    // Labels are optional, so guard, update and weight start as the constant 1, which procGuard,
    // procUpdate and procProb replace. sync gets no default here.
    currentEdge->guard = makeConstant(1);
    currentEdge->assign = makeConstant(1);
    currentEdge->prob = makeConstant(1);
    currentEdge->select = scope_t::createChild(frames.back());
    // Pushed so that the labels reported next can refer to the edge's select variables.
    pushFrame(currentEdge->select);
}

void SystemBuilder::procEdgeEnd(const char*, const char*) {
    forgetCurrentItems();
    popFrame();
}

void SystemBuilder::declareSelect(const char* name, scope_t target) {
    // Select variables are constants.
    type_t type = popType();
    if (!type.is(CONSTANT)) type = type_t::createPrefix(type, CONSTANT);
    // The type is already off the stack, so the early returns leave it balanced. A type that is
    // neither scalar nor integer gets this message even if it also lacks a range.
    if (!type.is(SCALAR) && !type.is(INT)) {
        reportError("$Scalar_set_or_integer_expected");
        return;
    }
    if (!type.is(RANGE)) {
        reportError("$Range_expected");
        return;
    }
    ident_t shadowed;
    // Looked up before addSymbol, so the new variable can't be found as the one it shadows.
    // Shadowing gives a warning and the variable is declared all the same.
    if (resolve(name, shadowed)) reportWarning((boost::format("%1% $shadows_a_variable") % name).str());
    target.addSymbol(name, type);
}

void SystemBuilder::procSelect(const char* name) {
    if (currentEdge == nullptr) {
        // With no edge to receive it, the type must still come off the stack, or the next popType
        // would get it.
        popType();
        return;
    }
    declareSelect(name, currentEdge->select);
}

void SystemBuilder::procGuard() {
    // Popped before currentEdge is tested, here and in the three label methods below, so a label
    // of a failed edge is dropped without unbalancing the expression stack.
    expression_t guard = popExpression();
    if (currentEdge != nullptr) currentEdge->guard = guard;
}

void SystemBuilder::procSync(int direction) {
    expression_t channel = popExpression();
    if (currentEdge != nullptr) currentEdge->sync = expression_t::createSync(channel, direction, currentSpan);
}

void SystemBuilder::procUpdate() {
    expression_t update = popExpression();
    if (currentEdge != nullptr) currentEdge->assign = update;
}

void SystemBuilder::procProb() {
    expression_t weight = popExpression();
    if (currentEdge != nullptr) currentEdge->prob = weight;
}

void SystemBuilder::modelDone() {}

}  // namespace Ardun

// The system line (instantiations, processes and their priorities), channel priorities, gantt
// charts, I/O declarations, progress measures, dynamic templates and the before and after updates.
#include "language/readers/system_builder.h"

#include "language/model/front_end_exceptions.h"

#include <boost/format.hpp>

namespace Ardun {

void SystemBuilder::restrictArguments(const instance_t& source, const std::vector<expression_t>& arguments,
                                      instance_t& instance) {
    // What a range bound of the source depends on, its arguments now decide.
    for (uint32_t i = 0; i < arguments.size() && i < source.parameters.getSize(); ++i) {
        if (source.restricted.count(source.parameters[i]) != 0)
            collectRestricted(arguments[i], instance.restricted);
    }
}

namespace {

// Templates and instances of timed automata are of kind INSTANCE, those of charts LSC_INSTANCE.
nodekind_t instantiableKind(const ident_t& symbol) {
    const nodekind_t kind = symbol.getType().getKind();
    return kind == INSTANCE || kind == LSC_INSTANCE ? kind : UNKNOWN;
}

}  // namespace

void SystemBuilder::instantiationBegin(const char* name, int, const char* templateName) {
    reportIfDeclaredHere(name);
    ident_t source;
    if (!resolve(templateName, source) || instantiableKind(source) == UNKNOWN) reportError("$Not_a_template");
    pushParameterScope();
}

void SystemBuilder::instantiationEnd(const char* name, int, const char* templateName, int arguments) {
    scope_t parameters = frames.back();
    popFrame();
    ident_t source;
    const nodekind_t kind = resolve(templateName, source) ? instantiableKind(source) : UNKNOWN;
    const int count = kind != UNKNOWN ? static_cast<int>(source.getType().size()) : -1;
    if (count >= 0 && arguments < count) reportError("$Too_few_arguments");
    if (count >= 0 && arguments > count) reportError("$Too_many_arguments");
    const std::vector<expression_t> values = takeExpressions(arguments);
    if (arguments != count) return;

    const instance_t& sourceInstance = *static_cast<instance_t*>(source.getData());
    instance_t* instance = kind == INSTANCE
                               ? system->addInstance(name, sourceInstance, parameters, values)
                               : system->addLscInstance(name, sourceInstance, parameters, values);
    restrictArguments(sourceInstance, values, *instance);
}

void SystemBuilder::process(const char* name) {
    ident_t symbol;
    if (!resolve(name, symbol)) throw TypeException(boost::format("$No_such_process: %1%") % name);
    if (symbol.getType().getKind() != INSTANCE) {
        throw TypeException(boost::format("$Not_a_template: %1%") % symbol.getName());
    }
    system->addProcess(*static_cast<instance_t*>(symbol.getData()));
    procPriority(name);
}

void SystemBuilder::beginChanPriority() {
    system->beginChanPriority(popExpression());
}

void SystemBuilder::addChanPriority(char separator) {
    system->addChanPriority(separator, popExpression());
}

// The word default stands in the list as the empty expression.
void SystemBuilder::defaultChanPriority() {
    expressions.emplace_back();
}

void SystemBuilder::incProcPriority() {
    ++currentPriority;
}

void SystemBuilder::procPriority(const char* name) {
    ident_t symbol;
    if (resolve(name, symbol)) {
        system->setProcPriority(name, currentPriority);
    } else {
        reportError((boost::format("$No_such_process: %1%") % name).str());
    }
}

void SystemBuilder::ganttDeclStart(const char* name) {
    currentGantt = std::make_unique<gantt_t>();
    currentGantt->name = name;
    currentGantt->parameters = scope_t::create();
    pushFrame(scope_t::createChild(frames.back()));
}

void SystemBuilder::ganttDeclSelect(const char* name) {
    declareSelect(name, frames.back());
}

void SystemBuilder::ganttStart() {
    pushFrame(scope_t::createChild(frames.back()));
}

void SystemBuilder::ganttEntrySelect(const char* name) {
    declareSelect(name, frames.back());
}

void SystemBuilder::ganttEntryEnd() {
    scope_t parameters = frames.back();
    expression_t mapping = popExpression();
    expression_t predicate = popExpression();
    popFrame();
    currentGantt->mapping.push_back(ganttmap_t{parameters, predicate, mapping});
}

void SystemBuilder::ganttDeclEnd() {
    currentGantt->parameters = frames.back();
    popFrame();
    system->addGantt(currentDeclarations(), *currentGantt);
    currentGantt.reset();
}

void SystemBuilder::exprSync(int direction) {
    if (currentIODecl == nullptr) currentIODecl = system->addIODecl();
    expression_t channel = popExpression();
    switch (direction) {
        case 0:
            currentIODecl->inputs.push_back(channel);
            break;
        case 1:
            currentIODecl->outputs.push_back(channel);
            break;
        case 2:
            currentIODecl->csp.push_back(channel);
            break;
        default:
            break;
    }
}

void SystemBuilder::declIO(const char* name, int parameters, int) {
    if (currentIODecl == nullptr) currentIODecl = system->addIODecl();
    currentIODecl->instanceName = name;
    // The grammar declares an I/O declaration's parameters instead of pushing expressions for them,
    // so the stack may hold fewer than announced: take only what is there.
    const int available = static_cast<int>(expressions.size());
    currentIODecl->param = takeExpressions(parameters < available ? parameters : available);
    currentIODecl = nullptr;
}

void SystemBuilder::declDynamicTemplate(const char* name) {
    reportIfDeclaredHere(name);
    for (uint32_t i = 0; i < params.getSize(); ++i) {
        const type_t type = params[i].getType();
        // Integers and booleans, by value or by reference, and references to anything but a broadcast
        // channel. A spawn binds a reference to its argument's cell; a constant reference may be given
        // a value, which has no cell that belongs to the one process spawned with it.
        const bool reference = type.is(REF);
        if (reference && type.isConstant()) {
            reportError("Parameters to a dynamic template cannot be constant references");
        } else if (!type.is(INT) && !type.is(BOOL) && !(reference && !type.get(0).is(BROADCAST))) {
            reportError(
                "Parameters to a dynamic template must be either booleans or integers and cannot be "
                "references");
        }
    }
    system->addDynamicTemplate(name, params);
    params = scope_t::create();
}

void SystemBuilder::beforeUpdate() {
    system->setBeforeUpdate(popExpression());
}

void SystemBuilder::afterUpdate() {
    system->setAfterUpdate(popExpression());
}

void SystemBuilder::declProgress(bool hasGuard) {
    expression_t measure = popExpression();
    expression_t guard;
    if (hasGuard) guard = popExpression();
    system->addProgress(currentDeclarations(), guard, measure);
}

}  // namespace Ardun

// What the system part of a model declares: templates and instantiations with their arguments, the
// free parameters of processes, I/O declarations (which share the synchronisation style with the
// edges), progress measures, gantt charts and channel priorities.
#include "language/typecheck/type_checker.h"
#include "language/typecheck/type_predicates.h"

#include <algorithm>
#include <vector>

namespace Ardun {

namespace {

// The whole document: a style conflict in I/O declarations has no narrower place.
constexpr int32_t wholeDocumentEnd = 2147483647;

// Styles an I/O declaration uses.
struct DeclaredStyles {
    bool inputOutput;
    bool csp;
};

// The style after a declaration; -1 when the declaration mixes styles with what came before.
int32_t styleAfter(int32_t before, DeclaredStyles declared) {
    // The codes are 0 for no style yet, 1 for input/output, 2 for CSP and -1 for a conflict. A
    // declaration that lists no channels keeps the code it finds. If an edge has already set 1, a
    // declaration with a CSP list gives -1, and the default case then keeps -1 for good.
    switch (before) {
        case 0:
            if (declared.inputOutput && declared.csp) return -1;
            if (declared.csp) return 2;
            return declared.inputOutput ? 1 : 0;
        case 1:
            return declared.csp ? -1 : 1;
        case 2:
            return declared.inputOutput ? -1 : 2;
        default:
            return -1;
    }
}

}  // namespace

// Unbound parameters come first in the parameter list, so those bound by this instantiation start
// at index unbound. An argument reaches checkArgument only after it has typed, has no side effects
// and meets the need of its parameter.
void TypeChecker::visitInstance(instance_t& instance) {
    const type_t type = instance.uid.getType();
    for (uint32_t i = 0; i < type.size(); ++i)
        checkType(type[i]);

    const uint32_t first = instance.unbound;
    // With unbound 1, three mapping entries and three parameters, 1 + 3 is cut to 3 and the loop
    // visits 1 and 2. Without the cut, the loop would index past the last parameter.
    const uint32_t last = std::min<uint32_t>(first + static_cast<uint32_t>(instance.mapping.size()),
                                             instance.parameters.getSize());
    for (uint32_t i = first; i < last; ++i) {
        const ident_t parameter = instance.parameters[i];
        const auto bound = instance.mapping.find(parameter);
        if (bound == instance.mapping.end()) continue;
        const expression_t argument = bound->second;
        if (argument.empty() || !inferSideEffectFreeType(argument, "$Argument_must_be_side-effect_free"))
            continue;
        if (argument.hasSideEffects()) {
            reportExpressionError(system, argument, "$Argument_must_be_side-effect_free");
            continue;
        }
        const type_t parameterType = parameter.getType();
        // A writable reference must name one variable; anything else is evaluated once, beforehand.
        const bool writableReference = parameterType.is(REF) && !parameterType.isConstant();
        // For a parameter int& the argument must be a unique reference; int and const int& both
        // take the other branch and need a value computable at compile time.
        const bool needMet =
            writableReference ? isUniqueReference(argument) : isCompileTimeComputable(argument);
        if (needMet) {
            checkArgument(parameterType, argument);
        } else {
            reportExpressionError(system, argument, "$Incompatible_argument");
        }
    }
}

// Free parameters are the leading unbound ones; the bound ones after them are left to
// visitInstance. The two tests are independent, so one parameter can draw both errors.
void TypeChecker::visitProcess(instance_t& process) {
    const uint32_t free = std::min(process.unbound, process.parameters.getSize());
    for (uint32_t i = 0; i < free; ++i) {
        const ident_t parameter = process.parameters[i];
        const type_t type = parameter.getType();
        // A free parameter has no argument, so a reference would have nothing to refer to, even
        // when its type is a range or a scalar.
        if ((!type.is(SCALAR) && !type.is(RANGE)) || type.is(REF)) {
            reportTypeError(system, type, "$Free_process_parameters_must_be_a_bounded_integer_or_a_scalar");
        }
        if (process.restricted.count(parameter) != 0) {
            reportTypeError(system, type,
                            "$Free_process_parameters_must_not_be_used_directly_or_indirectly_in_an_array_"
                            "declaration_or_select_expression");
        }
    }
}

// The channel must be non-empty and already typed; visitIODecl and visitSystemAfter both see to
// that before they call.
void TypeChecker::checkChannelReference(const expression_t& channel) {
    type_t type = typeOf(channel);
    while (type.is(ARRAY_INDEX))
        type = type.getSub();
    if (!type.is(CHANNEL)) reportExpressionError(system, channel, "$Channel_expected");

    // Operand 0 of an index node is the indexed expression and operand 1 the index. For c[1][2]
    // the walk goes from the outside in: 2 is tested first, then 1, and it stops at c, which is no
    // index node.
    for (expression_t element = channel; !element.empty() && element.getKind() == ARRAY_INDEX;
         element = operandOf(element, 0)) {
        const expression_t index = operandOf(element, 1);
        if (index.empty()) continue;
        if (!isCompileTimeComputable(index)) {
            reportExpressionError(system, index, "$Must_be_computable_at_compile_time");
        } else if (channel.hasSideEffects()) {
            reportExpressionError(system, index, "$Index_must_be_side-effect_free");
        }
    }
}

void TypeChecker::visitIODecl(ioDecl_t& declaration) {
    for (const expression_t& parameter : declaration.param) {
        if (parameter.empty() || !inferExpressionType(parameter)) continue;
        // The tests form a chain, so a parameter draws only the first error that applies; a
        // non-integer is not reported as uncomputable as well.
        if (!typeOf(parameter).is(INT)) {
            reportExpressionError(system, parameter, "$Integer_expected");
        } else if (!isCompileTimeComputable(parameter)) {
            reportExpressionError(system, parameter, "$Must_be_computable_at_compile_time");
        } else if (parameter.hasSideEffects()) {
            reportExpressionError(system, parameter, "$Index_must_be_side-effect_free");
        }
    }

    const DeclaredStyles declared{!declaration.inputs.empty() || !declaration.outputs.empty(),
                                  !declaration.csp.empty()};
    // syncKind is the running style that recordEdgeSynchronisation updates too, so the result
    // depends on the edges and declarations visited before. Once it is -1, each further
    // declaration reports the conflict again.
    syncKind = styleAfter(syncKind, declared);
    if (syncKind == -1) system.addError(0, wholeDocumentEnd, "$CSP_and_IO_synchronisations_cannot_be_mixed");
    system.syncKind = syncKind;

    for (const auto* channels : {&declaration.inputs, &declaration.outputs}) {
        for (const expression_t& channel : *channels) {
            if (!channel.empty() && inferExpressionType(channel)) checkChannelReference(channel);
        }
    }
}

void TypeChecker::visitProgress(progress_t& progress) {
    inferExpressionType(progress.guard);
    inferExpressionType(progress.measure);
    // The guard may be left out, but the measure below has no such exemption.
    if (!progress.guard.empty() && !hasIntegralType(progress.guard)) {
        reportExpressionError(system, progress.guard, "$Progress_guard_must_evaluate_to_a_boolean");
    }
    if (!hasIntegralType(progress.measure)) {
        reportExpressionError(system, progress.measure, "$Progress_measure_must_evaluate_to_a_value");
    }
}

void TypeChecker::visitGantt(gantt_t& gantt) {
    for (uint32_t i = 0; i < gantt.parameters.getSize(); ++i)
        checkType(gantt.parameters[i].getType());
    for (ganttmap_t& entry : gantt.mapping) {
        for (uint32_t i = 0; i < entry.parameters.getSize(); ++i)
            checkType(entry.parameters[i].getType());
        inferExpressionType(entry.predicate);
        // A predicate may be of the constraint class as well as integral, while the mapping
        // further down must be integral.
        if (!hasIntegralType(entry.predicate) && !typeOf(entry.predicate).isConstraint()) {
            reportExpressionError(system, entry.predicate, "$Boolean_expected");
        }
        inferExpressionType(entry.mapping);
        if (!hasIntegralType(entry.mapping))
            reportExpressionError(system, entry.mapping, "$Integer_expected");
    }
}

void TypeChecker::visitSystemAfter(TimedAutomataSystem& checked) {
    for (chanPriority_t& priority : checked.getChanPriorities()) {
        // Head and tail go into one list so that they all get the same check; the separators
        // between the entries play no part in it.
        std::vector<expression_t> channels{priority.head};
        for (const auto& [separator, channel] : priority.tail)
            channels.push_back(channel);
        // An empty entry is the default priority.
        for (const expression_t& channel : channels) {
            if (!channel.empty() && inferExpressionType(channel)) checkChannelReference(channel);
        }
    }
}

}  // namespace Ardun

// Variables of the global and template declarations and their initialisers. Such an initialiser must
// be known before the model runs and change nothing. A list initialiser is rebuilt into the shape the
// compiler reads: one entry per array element in order, or one entry per field in declaration order,
// whatever order the fields were named in.
#include "language/typecheck/type_checker.h"
#include "language/typecheck/type_predicates.h"

#include <iostream>
#include <vector>

namespace Ardun {

namespace {

// The field name an element of a list initialiser was written with; "" for a positional element. The
// builder records the names as the labels of the list's record type.
std::string fieldNameOfElement(const expression_t& list, uint32_t index) {
    const type_t listType = list.getType();
    if (listType.getKind() != RECORD || index >= listType.size()) return {};
    return listType.getLabel(index);
}

}  // namespace

expression_t TypeChecker::checkInitialiser(const type_t& type, const expression_t& initialiser) {
    if (isAssignable(type, typeOf(initialiser), true)) return initialiser;
    const bool isList = !initialiser.empty() && initialiser.getKind() == LIST;

    if (type.is(ARRAY_INDEX) && isList) {
        const type_t element = type.getSub();
        std::vector<expression_t> entries(initialiser.getSize());
        for (uint32_t i = 0; i < initialiser.getSize(); ++i) {
            if (!fieldNameOfElement(initialiser, i).empty()) {
                reportExpressionError(system, initialiser[i], "$Field_name_not_allowed_in_array_initialiser");
            }
            entries[i] = checkInitialiser(element, initialiser[i]);
        }
        // The number of elements is left to the compiler, which knows the array's size.
        return expression_t::createNary(LIST, entries, initialiser.getPosition(), type);
    }

    // A value that is not a list has no elements to pair with fields: it is invalid below, also for a
    // struct. Only a struct has fields; a list for any other type has no place for its elements.
    if (isList) {
        const uint32_t fieldCount = type.is(STRUCT) ? type.getFieldCount() : 0;
        std::vector<expression_t> entries(fieldCount);
        uint32_t position = 0;
        for (uint32_t i = 0; i < initialiser.getSize(); ++i) {
            const std::string name = fieldNameOfElement(initialiser, i);
            if (!name.empty()) {
                const int32_t field = type.is(STRUCT) ? type.findFieldIndex(name) : -1;
                if (field < 0) {
                    reportExpressionError(system, initialiser[i], "$Unknown_field");
                    break;
                }
                position = static_cast<uint32_t>(field);
            }
            if (position >= fieldCount) {
                reportExpressionError(system, initialiser[i], "$Too_many_elements_in_initialiser");
                break;
            }
            if (entries[position].empty()) {
                entries[position] = checkInitialiser(type.getSubField(position), initialiser[i]);
            } else {
                reportExpressionError(system, initialiser[i], "$Multiple_initialisers_for_field");
            }
            ++position;
        }
        for (const expression_t& entry : entries) {
            if (entry.empty()) {
                reportExpressionError(system, initialiser, "$Incomplete_initialiser");
                break;
            }
        }
        return expression_t::createNary(LIST, entries, initialiser.getPosition(), type);
    }

    reportExpressionError(system, initialiser, "$Invalid_initialiser");
    return initialiser;
}

void TypeChecker::visitVariable(variable_t& variable) {
    const type_t type = variable.uid.getType();
    checkType(type);
    if (variable.expr.empty() ||
        !inferSideEffectFreeType(variable.expr, "$Initialiser_must_be_side-effect_free"))
        return;
    if (!isCompileTimeComputable(variable.expr)) {
        // The refused text is also written out for the modeller.
        std::cerr << variable.expr.toString() << '\n';
        reportExpressionError(system, variable.expr, "$Must_be_computable_at_compile_time");
        return;
    }
    if (variable.expr.hasSideEffects()) {
        reportExpressionError(system, variable.expr, "$Initialiser_must_be_side-effect_free");
        return;
    }
    variable.expr = checkInitialiser(type, variable.expr);
}

}  // namespace Ardun

// Judging the types written in declarations: which base types, ranges, prefixes and references the
// model language allows where. Fields of a struct are judged as if they were constant, since a
// record holds only plain values; range bounds must be integers fixed before the model runs.
#include "language/typecheck/type_checker.h"
#include "language/typecheck/type_predicates.h"

namespace Ardun {

namespace {

bool isReferenceable(const type_t& referenced) {
    return referenced.isIntegral() || referenced.is(ARRAY_INDEX) || referenced.is(STRUCT) ||
           referenced.is(CHANNEL) || referenced.is(CLOCK) || referenced.is(SCALAR) || referenced.is(DOUBLE);
}

}  // namespace

// Descends from the outermost wrapper to the leaf, carrying both flags down: underConstOrMeta,
// once set, reaches the default case through arrays, labels and references. No report stops the
// descent, so one declaration can yield several diagnostics.
void TypeChecker::checkType(const type_t& type, bool underConstOrMeta, bool insideStruct) {
    const nodekind_t kind = type.getKind();
    // Every kind below but the leaves wraps at least one child; a malformed node is left alone.
    const bool hasChild = kind != UNKNOWN && type.size() > 0;
    switch (kind) {
        case CONSTANT:
        case META:
            if (hasChild) checkType(type[0], true, insideStruct);
            return;
        case ARRAY_INDEX: {
            if (type.size() < 2) return;
            // The size is itself a type and must be a range, whose bounds the RANGE case then
            // judges. A bad size does not spare the element type, which is checked either way.
            const type_t size = type.getArraySize();
            if (size.is(RANGE)) {
                checkType(size);
            } else {
                reportTypeError(system, type, "$Invalid_array_size");
            }
            checkType(type[0], underConstOrMeta, insideStruct);
            return;
        }
        case INT:
        case BOOL:
            return;
        case DOUBLE:
            if (insideStruct) reportTypeError(system, type, "$This_type_cannot_be_declared_inside_a_struct");
            return;
        case RANGE: {
            if (!type.is(INT) && !type.is(SCALAR)) {
                reportTypeError(system, type, "$Range_over_this_type_not_allowed");
            }
            const auto [lower, upper] = type.getRange();
            // Typing comes first because the integer test reads the type it stores; a bound that
            // fails typing gets no further tests. The last two tests are independent: an int
            // variable fails only the second, a literal 2.5 only the first, and a double variable
            // both.
            for (const expression_t& bound : {lower, upper}) {
                if (bound.empty() || !inferSideEffectFreeType(bound, "$Must_be_computable_at_compile_time"))
                    continue;
                if (!typeOf(bound).is(INT)) reportExpressionError(system, bound, "$Integer_expected");
                if (!isCompileTimeComputable(bound)) {
                    reportExpressionError(system, bound, "$Must_be_computable_at_compile_time");
                }
            }
            return;
        }
        case LABEL:
            if (hasChild) checkType(type[0], underConstOrMeta, insideStruct);
            return;
        // Both flags are needed for fields. A clock field is caught by underConstOrMeta in the
        // default case, but DOUBLE is accepted under a const prefix, so only insideStruct can
        // refuse a double field.
        case STRUCT:
            for (uint32_t i = 0; i < type.size(); ++i)
                checkType(type.getSubField(i), true, true);
            return;
        case REF:
            if (!hasChild) return;
            if (!isReferenceable(type[0]))
                reportTypeError(system, type, "$Reference_to_this_type_not_allowed");
            // The referenced type is still judged in full, so the size of an array passed by
            // reference is checked as well.
            checkType(type[0], underConstOrMeta, insideStruct);
            return;
        case URGENT:
            if (!type.is(LOCATION) && !type.is(CHANNEL)) {
                reportTypeError(system, type, "$Prefix_urgent_only_allowed_for_locations_and_channels");
            }
            if (hasChild) checkType(type[0], underConstOrMeta, insideStruct);
            return;
        case COMMITTED:
            if (!type.is(LOCATION))
                reportTypeError(system, type, "$Prefix_committed_only_allowed_for_locations");
            if (hasChild) checkType(type[0], underConstOrMeta, insideStruct);
            return;
        case BROADCAST:
            if (!type.is(CHANNEL))
                reportTypeError(system, type, "$Prefix_broadcast_only_allowed_for_channels");
            if (hasChild) checkType(type[0], underConstOrMeta, insideStruct);
            return;
        case UNKNOWN:
            return;
        // Clocks and channels end here. They are legal on their own and refused only beneath
        // const, meta or a struct, however many arrays lie between.
        default:
            if (underConstOrMeta)
                reportTypeError(system, type, "$This_type_cannot_be_declared_const_or_meta");
            return;
    }
}

}  // namespace Ardun

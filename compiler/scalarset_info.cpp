/*
 * Groups variables, clocks and process indexes by the scalar-set element they were declared under.
 * A caller opens a scope, binds an element before adding anything, pops it before binding the
 * next, and finally closes the scope. Three stacks cooperate: scope i has its record position in
 * scopeStack, its gathered entries in scopeTables and its bound value in elementStack, so pushes
 * and pops must nest. Gathered entries reach the lasting records only in leaveScope.
 */
#include "compiler/scalarset_info.h"

#include "compiler/compiler.h"
#include "foundation/base/exceptions.h"

using namespace Ardun;

namespace {

// The type without the reference, constant and meta wrappers that do not change which set it is.
type_t withoutQualifiers(type_t type) {
    while (type.getKind() == REF || type.getKind() == CONSTANT || type.getKind() == META)
        type = type.get(0);
    return type;
}

// Named scalar sets are the same set when their names are; an anonymous one is only itself.
bool sameScalarset(const type_t& a, const type_t& b) {
    const type_t first = withoutQualifiers(a);
    const type_t second = withoutQualifiers(b);
    return first.getKind() == LABEL && second.getKind() == LABEL && first.getLabel(0) == second.getLabel(0);
}

}  // namespace

ScalarsetInfo::ScalarsetInfo(Compiler* compiler) : compiler(compiler) {}

size_t ScalarsetInfo::findOrCreate(const type_t& type) {
    for (size_t i = 0; i < types.size(); ++i) {
        if (sameScalarset(types[i], type)) return i;
    }
    const auto [lowerBound, upperBound] = type.getRange();
    const int32_t lower = compiler->evaluateConstant(lowerBound);
    const int32_t upper = compiler->evaluateConstant(upperBound);
    ScalarsetRecord record;
    // Both bounds are inclusive: 0 to 2 gives 3 elements, and an upper bound below the lower one
    // gives an empty set.
    record.size = upper >= lower ? upper - lower + 1 : 0;
    const type_t named = withoutQualifiers(type);
    // Claimed before the elements are allocated, so a claim that throws leaves records and types
    // as they were.
    compiler->claimExpansion(static_cast<uint64_t>(record.size), elementBytes::scalarsetElement,
                             type.getPosition(),
                             named.getKind() == LABEL ? "scalar set " + named.getLabel(0) : "scalar set");
    record.elements.resize(static_cast<size_t>(record.size));
    // Elements are numbered from 0 whatever the lower bound is, which is the numbering leaveScope
    // checks against.
    for (int32_t k = 0; k < record.size; ++k)
        record.elements[static_cast<size_t>(k)].value = k;
    // records and types grow together and share one index. Scopes keep that index rather than a
    // reference, because it stays valid when the vector reallocates.
    records.push_back(std::move(record));
    types.push_back(type);
    return records.size() - 1;
}

void ScalarsetInfo::enterScope(const type_t& type) {
    // A scope over another type still gets a marker and a table, which keeps positions in the
    // stacks aligned.
    scopeStack.push_back(type.is(SCALAR) ? static_cast<int32_t>(findOrCreate(type)) : notAScalarset);
    scopeTables.emplace_back();
}

void ScalarsetInfo::pushElement(int32_t value) {
    elementStack.push_back(value);
}

void ScalarsetInfo::popElement() {
    if (elementStack.empty()) throw Bug("Scalar-set element popped without one bound");
    elementStack.pop_back();
}

// Notes the item in every open scope, not just the innermost: with 2 and 0 bound in two nested
// scopes, it lands in scopeTables[0][2] and scopeTables[1][0]. With no scope open, nothing is
// noted.
template <typename Add>
void ScalarsetInfo::addToOpenScopes(const Add& add) {
    if (elementStack.size() < scopeTables.size()) throw Bug("Scalar-set scope without a bound element");
    for (size_t scope = 0; scope < scopeTables.size(); ++scope) {
        const int32_t value = elementStack[scope];
        ScalarsetElement& element = scopeTables[scope][value];
        element.value = value;
        add(element);
    }
}

void ScalarsetInfo::addVariable(const type_t& type, Variable* variable) {
    // A variable whose own type is a scalar set also counts as data of that set, even when no
    // scope is open.
    if (type.is(SCALAR)) records[findOrCreate(type)].data.push_back(variable);
    addToOpenScopes([variable](ScalarsetElement& element) { element.variables.push_back(variable); });
}

void ScalarsetInfo::addLocation(int32_t processIndex) {
    addToOpenScopes([processIndex](ScalarsetElement& element) { element.processes.push_back(processIndex); });
}

void ScalarsetInfo::addClock(int32_t clockNumber) {
    addToOpenScopes([clockNumber](ScalarsetElement& element) { element.clocks.push_back(clockNumber); });
}

void ScalarsetInfo::leaveScope() {
    if (scopeStack.empty()) throw Bug("Scalar-set scope left without one open");
    const int32_t position = scopeStack.back();
    if (position != notAScalarset) {
        ScalarsetRecord& record = records[static_cast<size_t>(position)];
        for (const auto& [value, gathered] : scopeTables.back()) {
            if (value < 0 || value >= record.size) throw Bug("Scalar-set element outside its set");
            ScalarsetElement& element = record.elements[static_cast<size_t>(value)];
            // Appending lets several scopes over the same set accumulate in one record.
            element.processes.insert(element.processes.end(), gathered.processes.begin(),
                                     gathered.processes.end());
            element.variables.insert(element.variables.end(), gathered.variables.begin(),
                                     gathered.variables.end());
            element.clocks.insert(element.clocks.end(), gathered.clocks.begin(), gathered.clocks.end());
        }
    }
    scopeStack.pop_back();
    scopeTables.pop_back();
}

// Declarations made directly in a parsed system, for builder tests that need names to resolve
// before the builders that declare them are driven.
#ifndef KALVEX_TESTS_LANGUAGE_READERS_SUPPORT_MODEL_DECLARATIONS_H
#define KALVEX_TESTS_LANGUAGE_READERS_SUPPORT_MODEL_DECLARATIONS_H

#include "language/model/system.h"

#include <string>
#include <vector>

namespace Ardun::testing {

// Taking expressions lets a bound be something other than a plain number, such as a named
// constant.
inline type_t intRange(expression_t lower, expression_t upper) {
    return type_t::createRange(type_t::createPrimitive(INT), lower, upper);
}

// For instance, intRange(0, 3) gives the type that prints as RANGE(INT, 0, 3).
inline type_t intRange(int lower, int upper) {
    return intRange(expression_t::createConstant(lower), expression_t::createConstant(upper));
}

inline type_t constInt() {
    return type_t::createPrefix(type_t::createPrimitive(INT), CONSTANT);
}

// Returns the symbol of the new variable, so the caller can build expressions on it without a
// lookup by name.
inline ident_t declareVariable(TimedAutomataSystem& system, declarations_t& block, const std::string& name,
                               type_t type, expression_t initialiser = expression_t()) {
    return system.addVariable(block, type, name, initialiser)->uid;
}

// The name is used twice, for the symbol and inside the typedef type, and the two must agree.
inline ident_t declareTypedef(declarations_t& block, const std::string& name, type_t type) {
    return block.frame.addSymbol(name, type_t::createTypedef(name, type));
}

inline ident_t declareFunction(declarations_t& block, const std::string& name, type_t returnType,
                               const std::vector<type_t>& parameterTypes,
                               const std::vector<std::string>& parameterNames) {
    // Filled in by addFunction through its last parameter; the symbol is read from it afterwards.
    // Types and names of the parameters belong together by position.
    function_t* function = nullptr;
    block.addFunction(type_t::createFunction(returnType, parameterTypes, parameterNames), name, function);
    return function->uid;
}

// A scope of parameters, one const int per name.
inline scope_t constIntParameters(const std::vector<std::string>& names) {
    // Symbols are added in the order of the names, and an empty list gives an empty scope.
    scope_t parameters = scope_t::create();
    for (const std::string& name : names)
        parameters.addSymbol(name, constInt());
    return parameters;
}

}  // namespace Ardun::testing

#endif

/*
 * Adds function records to a declaration block, binding each to a symbol in its frame, and makes
 * the error for duplicate names.
 */
#include "language/model/declarations.h"

#include "language/model/statement.h"

#include <boost/format.hpp>

namespace Ardun {

TypeException duplicateDefinitionError(const std::string& name) {
    return TypeException(boost::format("$Duplicate_definition_of %1%") % name);
}

function_t::function_t() = default;

function_t::~function_t() = default;

bool declarations_t::addFunction(type_t type, const std::string& name, function_t*& out) {
    // Must be asked before addSymbol enters the name.
    bool isNew = frame.getIndexOf(name) == -1;
    function_t& function = functions.emplace_back();
    out = &function;
    function.uid = frame.addSymbol(name, std::move(type), &function);
    return isNew;
}

}  // namespace Ardun

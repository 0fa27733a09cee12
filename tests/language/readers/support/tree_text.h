// Compact texts of expression and type trees, so a test states a whole tree in one line:
// "PROBA_BOX_CMP(1, 10, NOT(GREATER(x, 5)), 0.75)". Identifiers print as their symbol's name ("?"
// without a symbol), constants as their value, a DOT with its field index ("DOT#1(s)"), a range with
// its base and bounds ("RANGE(INT, -32767, 32767)"), labelled children with their label
// ("LABEL(P::=LABEL(#scalarset2=RANGE(...)))"), and an empty expression or null type as "-".
#ifndef KALVEX_TESTS_LANGUAGE_READERS_SUPPORT_TREE_TEXT_H
#define KALVEX_TESTS_LANGUAGE_READERS_SUPPORT_TREE_TEXT_H

#include "language/model/expression.h"
#include "language/model/node_kinds.h"
#include "language/model/type.h"

#include <string>

namespace Ardun::testing {

std::string kindName(nodekind_t kind);
std::string treeText(const expression_t& expression);
std::string treeText(const type_t& type);

}  // namespace Ardun::testing

#endif

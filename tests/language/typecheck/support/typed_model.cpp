/*
 * Turns model text into expressions whose diagnostics can be checked against the text they cover.
 * Declarations, expressions and queries go through the text parser into one builder, which fills
 * the system and notes where the current fragment begins. Reading an expression or query first
 * drops earlier diagnostics and keeps the new text, so errors and warnings can be cut out of it
 * afterwards.
 */
#include "support/typed_model.h"

#include "language/readers/parser.h"

#include <gtest/gtest.h>

namespace Ardun::testing {

std::ostream& operator<<(std::ostream& out, const Finding& finding) {
    return out << finding.message << " over \"" << finding.covered << "\"";
}

void QueryKeepingBuilder::recordPosition(int position, int offset, int line, const std::string& path) {
    SystemBuilder::recordPosition(position, offset, line, path);
    // Positions keep growing from one parsed text to the next; offset 0 marks the start of a new
    // one, and its position is the base that findings subtracts.
    if (offset == 0) fragmentStart = position;
}

void QueryKeepingBuilder::property() {
    queries.push_back(popExpression());
}

TypedModel::TypedModel(const std::string& declarations) {
    EXPECT_TRUE(declare(declarations)) << declarations;
}

bool TypedModel::declare(const std::string& text) {
    const int result = parseFragment(text.c_str(), builder, true, 1, "");
    for (const diagnostic_t& error : system.getErrors())
        ADD_FAILURE() << error;
    return result == 0 && system.getErrors().empty();
}

expression_t TypedModel::expression(const std::string& text, int partCode) {
    clearDiagnostics();
    lastText = text;
    // Leftovers from an earlier parse would break the count of exactly one expression below.
    builder.getExpressions().clear();
    EXPECT_EQ(0, parseFragment(text.c_str(), builder, true, partCode, "")) << text;
    if (builder.getExpressions().size() != 1) {
        ADD_FAILURE() << text << " left " << builder.getExpressions().size() << " expressions";
        return expression_t();
    }
    return builder.getExpressions().back();
}

expression_t TypedModel::query(const std::string& text) {
    clearDiagnostics();
    lastText = text;
    builder.queries.clear();
    EXPECT_EQ(0, parsePropertyText(text.c_str(), builder)) << text;
    if (builder.queries.size() != 1) {
        ADD_FAILURE() << text << " gave " << builder.queries.size() << " queries";
        return expression_t();
    }
    return builder.queries.back();
}

TypeChecker& TypedModel::checker() {
    // Made on first use and then reused, so declarations the checker must see at construction have
    // to come before the first call.
    if (!typeChecker) typeChecker = std::make_unique<TypeChecker>(system);
    return *typeChecker;
}

std::vector<Finding> TypedModel::errors() const {
    return findings(system.getErrors());
}

std::vector<Finding> TypedModel::warnings() const {
    return findings(system.getWarnings());
}

void TypedModel::clearDiagnostics() {
    system.clearErrors();
    system.clearWarnings();
}

// Positions count from the fragment's start, which the first character follows; a node made without
// a source location has the default span.
std::vector<Finding> TypedModel::findings(const std::vector<diagnostic_t>& diagnostics) const {
    std::vector<Finding> result;
    for (const diagnostic_t& diagnostic : diagnostics) {
        if (position_t(diagnostic.startPosition, diagnostic.endPosition) == position_t()) {
            result.push_back({diagnostic.message, "(no span)"});
            continue;
        }
        const int32_t first = diagnostic.startPosition - builder.fragmentStart;
        const int32_t last = diagnostic.endPosition - builder.fragmentStart;
        // An end equal to the text's length is still inside. With fragmentStart 40 and text "x +
        // 5", a span from 44 to 45 becomes 4 to 5 and covers "5".
        const bool inside = first >= 0 && first <= last && last <= static_cast<int32_t>(lastText.size());
        result.push_back({diagnostic.message, inside ? lastText.substr(first, last - first) : "(outside)"});
    }
    return result;
}

}  // namespace Ardun::testing

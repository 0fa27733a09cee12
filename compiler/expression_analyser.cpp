#include "compiler/expression_analyser.h"

#include "compiler/compiler.h"
#include "compiler/symbol.h"
#include "foundation/base/exceptions.h"

using namespace Ardun;

bool PossibleCell::operator<(const PossibleCell& other) const {
    const uint64_t serial = node->getSerial();
    const uint64_t otherSerial = other.node->getSerial();
    if (serial != otherSerial) return serial < otherSerial;
    return base < other.base;
}

ExpressionAnalyser::ExpressionAnalyser(Compiler* compiler) : compiler(compiler) {}

// Until the per-kind rules are built: the range of the expression's type.
bounds_t ExpressionAnalyser::getRange(const expression_t& expression) {
    return getRange(expression.getType());
}

bounds_t ExpressionAnalyser::getRange(const type_t& type) {
    switch (type.getKind()) {
        case CONSTANT:
        case ARRAY_INDEX:
        case LABEL:
        case REF:
        case URGENT:
        case COMMITTED:
        case META:
            return getRange(type.get(0));
        case INT:
            return bounds_t(-32767, 32767);
        case BOOL:
        case LOCATION:
            return bounds_t(0, 1);
        case RANGE: {
            const auto [lower, upper] = type.getRange();
            return bounds_t(compiler->evaluateConstant(lower), compiler->evaluateConstant(upper));
        }
        default:
            throw UndefinedRangeException("ExpressionAnalyser::getRange(type_t): " + type.toString());
    }
}

void ExpressionAnalyser::collectPossibleIndex(const expression_t&, PossibleCells&) {
    throw Bug("Not implemented");
}

std::optional<PossibleCell> ExpressionAnalyser::singlePossibleIndex(const expression_t&) {
    throw Bug("Not implemented");
}

// Until the analysis is built, compiled expressions carry empty read and write sets.
void ExpressionAnalyser::collectReads(const expression_t&, CellSet&) {}

void ExpressionAnalyser::collectWrites(const expression_t&, CellSet&) {}

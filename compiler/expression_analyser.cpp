/*
 * Defines the ordering that sets of places rely on, comparing node serials rather than pointers,
 * and keeps the analyser's compiler pointer.
 */
#include "compiler/expression_analyser.h"

#include "compiler/symbol.h"

bool PossibleCell::operator<(const PossibleCell& other) const {
    const uint64_t serial = node->getSerial();
    const uint64_t otherSerial = other.node->getSerial();
    if (serial != otherSerial) return serial < otherSerial;
    return base < other.base;
}

ExpressionAnalyser::ExpressionAnalyser(Compiler* compiler) : compiler(compiler) {}

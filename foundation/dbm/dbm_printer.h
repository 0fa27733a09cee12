// Debugging text of the zone library's values: raw bounds, bound vectors, constraint arrays, matrices,
// the difference of two matrices, DBM handles and federations.
//
// A matrix prints one row per line, every entry followed by a tab and the row ended by a backslash,
// each row behind a process-wide line prefix. The printers that work on raw storage also have a
// FILE* form that writes exactly the same text. The readable constraint text with clock names is in
// zone_text.h.
#ifndef KALVEX_FOUNDATION_DBM_DBM_PRINTER_H
#define KALVEX_FOUNDATION_DBM_DBM_PRINTER_H

#include <cstdint>
#include <cstdio>
#include <iosfwd>

#include "foundation/dbm/dbm.h"
#include "foundation/dbm/federation.h"
#include "foundation/dbm/matrix_handle.h"
#include "foundation/dbm/raw_bound.h"

namespace dbm {

// The text written at the start of every matrix row and before the separators of a federation;
// null means the empty text (the default).
void setPrintPrefix(const char* prefix);
// Federations print in matrix syntax when the argument is not null (off by default).
void setMatrixSyntax(const void* enabled);

// "<=" or "<", then the value, "INF", "-INF" or "illegal": <=3, <INF, <-2.
std::ostream& printBound(std::ostream& out, RawBound bound);
// A plain value of a bound vector: the value, "INF", "-INF" or "illegal".
std::ostream& printValue(std::ostream& out, int32_t value);
// "[" the n bounds (values) separated by one blank "]".
std::ostream& printBoundVector(std::ostream& out, const RawBound* bounds, uint32_t n);
std::ostream& printValueVector(std::ostream& out, const int32_t* values, uint32_t n);
// "(i)-(j)" and the bound per constraint, separated by one blank.
std::ostream& printConstraints(std::ostream& out, const ClockConstraint* constraints, uint32_t n);
// The rows of the matrix; nothing for a null matrix or dim 0.
std::ostream& printMatrix(std::ostream& out, const RawBound* dbm, uint32_t dim);
// Both matrices, each entry that differs from the other matrix's highlighted in red.
std::ostream& printDifference(std::ostream& out, const RawBound* a, const RawBound* b, uint32_t dim);
// The matrix against its closure, with a warning first when the closure is empty.
std::ostream& printClosureCheck(std::ostream& out, const RawBound* dbm, uint32_t dim);
// "{\n", the DBMs of the node chain separated by "\n", "}\n".
std::ostream& printChain(std::ostream& out, const FedNode* first, uint32_t dim);

// "x" i "-x" j and the bound: x1-x2<=3.
std::ostream& operator<<(std::ostream& out, const ClockConstraint& constraint);
// The rows of the DBM; nothing for the empty DBM.
std::ostream& operator<<(std::ostream& out, const matrix_t& matrix);
// "k DBM(s) dxd {" and the DBMs' rows, or "Fed(d) {...}" in matrix syntax.
std::ostream& operator<<(std::ostream& out, const fed_t& federation);

void printBound(FILE* file, RawBound bound);
void printValue(FILE* file, int32_t value);
void printBoundVector(FILE* file, const RawBound* bounds, uint32_t n);
void printValueVector(FILE* file, const int32_t* values, uint32_t n);
void printConstraints(FILE* file, const ClockConstraint* constraints, uint32_t n);
void printMatrix(FILE* file, const RawBound* dbm, uint32_t dim);
void printDifference(FILE* file, const RawBound* a, const RawBound* b, uint32_t dim);
void printClosureCheck(FILE* file, const RawBound* dbm, uint32_t dim);
void printChain(FILE* file, const FedNode* first, uint32_t dim);

}  // namespace dbm

#endif

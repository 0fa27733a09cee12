// Debugging text of bounds, matrices and federations.
#include "foundation/dbm/dbm_printer.h"

#include <ostream>
#include <string>
#include <vector>

#include "foundation/base/file_stream_buffer.h"

namespace dbm {

namespace {

// ANSI escape sequences for bold red and for a return to the terminal's defaults. They are written
// whatever the target is, so a redirected dump contains the raw escape bytes.
constexpr const char* highlight = "\033[1;31m";
constexpr const char* plain = "\033[0;0m";

// Raw bounds above this are infinity (or beyond it); plain values at +-this are +-infinity.
constexpr RawBound largestFiniteRaw = 0x7ffffffd;
// Twice this value is 0x7ffffffe, the first raw bound above largestFiniteRaw, so raw bounds and
// plain values agree on where infinity starts.
constexpr int32_t infiniteValue = 1073741823;
// The smallest raw bound that still has a printable value.
constexpr RawBound smallestPrintableRaw = -2147483646;

// Process-wide state shared by the stream and the FILE* printers. Nothing here locks it, so set it
// before several threads print.
struct PrintSettings {
    std::string prefix;
    bool matrixSyntax = false;
};

// A function-local static is built on its first use, so printing also works while other globals
// are still being initialised.
PrintSettings& settings() {
    static PrintSettings printSettings;
    return printSettings;
}

// The rows of a matrix for the difference form: entries separated (not ended) by a tab, each row
// ended by a newline, the entries that `isHighlighted` picks written in red.
template <class Highlight>
void printRows(std::ostream& out, const RawBound* dbm, uint32_t dim, Highlight isHighlighted) {
    for (uint32_t i = 0; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            if (j > 0) out << '\t';
            // Row-major index, the same for every matrix of this dimension, which lets one
            // predicate compare two matrices: with dim 3, entry (1,2) is position 5.
            uint32_t position = i * dim + j;
            if (isHighlighted(position)) {
                out << highlight;
                printBound(out, dbm[position]);
                out << plain;
            } else {
                printBound(out, dbm[position]);
            }
        }
        out << '\n';
    }
}

}  // namespace

void setPrintPrefix(const char* prefix) {
    // A std::string must not be assigned from a null pointer, hence the mapping to the empty text.
    // The string keeps its own copy, so the caller's buffer may go away afterwards.
    settings().prefix = prefix == nullptr ? "" : prefix;
}

void setMatrixSyntax(const void* enabled) {
    // Only whether the pointer is null counts; it is not dereferenced.
    settings().matrixSyntax = enabled != nullptr;
}

// The lowest bit of a raw bound tells <= from < and the remaining bits hold the value: raw 7
// prints as <=3 and raw -4 as <-2. The tests run from the infinities inwards, so the plain number
// is written only for finite values.
std::ostream& printBound(std::ostream& out, RawBound bound) {
    out << (isWeak(bound) ? "<=" : "<");
    if (bound > largestFiniteRaw) {
        out << "INF";
    } else if (boundValue(bound) == -infiniteValue) {
        // Two raw bounds end here, the strict -2147483646 and the non-strict -2147483645, since
        // both have the value -1073741823.
        out << "-INF";
    } else if (bound >= smallestPrintableRaw) {
        out << boundValue(bound);
    } else {
        // Left for the two lowest raw values, -2147483648 and -2147483647, whose value lies below
        // minus infinity.
        out << "illegal";
    }
    return out;
}

// Takes a plain value without a strictness bit. Anything outside plus or minus infiniteValue, such
// as 1073741824, prints as illegal.
std::ostream& printValue(std::ostream& out, int32_t value) {
    if (value == infiniteValue) {
        out << "INF";
    } else if (value == -infiniteValue) {
        out << "-INF";
    } else if (value > -infiniteValue && value < infiniteValue) {
        out << value;
    } else {
        out << "illegal";
    }
    return out;
}

// With n equal to 0 the result is "[]" and the array is not read.
std::ostream& printBoundVector(std::ostream& out, const RawBound* bounds, uint32_t n) {
    out << '[';
    for (uint32_t k = 0; k < n; ++k) {
        if (k > 0) out << ' ';
        printBound(out, bounds[k]);
    }
    return out << ']';
}

// Expects plain values: a raw bound passed here would show its encoding, 7 instead of <=3.
std::ostream& printValueVector(std::ostream& out, const int32_t* values, uint32_t n) {
    out << '[';
    for (uint32_t k = 0; k < n; ++k) {
        if (k > 0) out << ' ';
        printValue(out, values[k]);
    }
    return out << ']';
}

std::ostream& printConstraints(std::ostream& out, const ClockConstraint* constraints, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) {
        if (k > 0) out << ' ';
        out << '(' << constraints[k].i << ")-(" << constraints[k].j << ')';
        printBound(out, constraints[k].value);
    }
    return out;
}

std::ostream& printMatrix(std::ostream& out, const RawBound* dbm, uint32_t dim) {
    if (dbm == nullptr) return out;
    for (uint32_t i = 0; i < dim; ++i) {
        out << settings().prefix;
        for (uint32_t j = 0; j < dim; ++j) {
            printBound(out, dbm[i * dim + j]);
            // The tab follows the last entry too, unlike in printRows, which only separates
            // entries.
            out << '\t';
        }
        out << "\\\n";
    }
    return out;
}

std::ostream& printDifference(std::ostream& out, const RawBound* a, const RawBound* b, uint32_t dim) {
    out << "DBM diff " << dim << 'x' << dim << ":\n";
    if (dim == 0) return out << '\n';
    // Compares raw bounds, so a change of strictness alone counts: <3 (raw 6) and <=3 (raw 7) are
    // highlighted. Both matrices are printed with this predicate and show red at the same
    // positions.
    auto differs = [a, b](uint32_t position) { return a[position] != b[position]; };
    printRows(out, a, dim, differs);
    out << '\n';
    printRows(out, b, dim, differs);
    return out;
}

std::ostream& printClosureCheck(std::ostream& out, const RawBound* dbm, uint32_t dim) {
    // The closure runs in place, so it gets a copy and the caller's matrix stays as it was.
    // Widening dim first keeps the product from wrapping at 32 bits.
    std::vector<RawBound> closed(dbm, dbm + size_t{dim} * dim);
    closure(closed.data(), dim);
    // After closing, a negative diagonal entry says that some x - x is below 0, which no valuation
    // satisfies.
    if (hasNegativeDiagonal(closed.data(), dim)) out << highlight << "Warning: empty DBM!" << plain << ' ';
    // The input comes first and its closure second; output without red therefore means that the
    // input was already closed.
    return printDifference(out, dbm, closed.data(), dim);
}

std::ostream& printChain(std::ostream& out, const FedNode* first, uint32_t dim) {
    out << "{\n";
    for (const FedNode* node = first; node != nullptr; node = node->next) {
        // Depends on the position in the chain and not on the contents, so a node with an empty
        // matrix still contributes its separator.
        if (node != first) out << '\n';
        if (!node->matrix.isEmpty()) printMatrix(out, node->matrix.getMatrix(), dim);
    }
    return out << "}\n";
}

std::ostream& operator<<(std::ostream& out, const ClockConstraint& constraint) {
    out << 'x' << constraint.i << "-x" << constraint.j;
    return printBound(out, constraint.value);
}

std::ostream& operator<<(std::ostream& out, const matrix_t& matrix) {
    if (matrix.isEmpty()) return out;
    return printMatrix(out, matrix.getMatrix(), matrix.getDimension());
}

std::ostream& operator<<(std::ostream& out, const fed_t& federation) {
    const std::string& prefix = settings().prefix;
    uint32_t count = federation.size();
    uint32_t dim = federation.getDimension();
    if (!settings().matrixSyntax) {
        if (count == 0) return out << "0 DBM " << dim << 'x' << dim << "{}";
        out << count << (count == 1 ? " DBM " : " DBMs ") << dim << 'x' << dim << " {\n";
        if (dim == 1) {
            // With dim 1 there is only the reference clock, so the single entry <=0 stands for the
            // whole federation however many DBMs it counts.
            printBound(out, lessEqualZero) << '\n';
        } else {
            for (fed_t::const_iterator it = federation.begin(); it != federation.end(); ++it) {
                if (it != federation.begin()) out << prefix << ",\n";
                out << *it;
            }
        }
        return out << prefix << '}';
    }
    if (count == 0) return out << "Fed(" << dim << ") {}";
    out << "Fed(" << dim << ") {";
    if (count > 1) out << "[\n" << prefix;
    out << " matrix\\\n";
    if (dim == 1) {
        printBound(out, lessEqualZero);
        return out << " }";
    }
    for (fed_t::const_iterator it = federation.begin(); it != federation.end(); ++it) {
        if (it != federation.begin()) out << prefix << ",matrix\\\n";
        out << *it;
    }
    // The "]" pairs with the "[" written above for more than one DBM; a count of 0 has already
    // returned.
    return out << prefix << (count == 1 ? "}" : "]}");
}

void printBound(FILE* file, RawBound bound) {
    // The lambda's stream argument selects the std::ostream overload, so the text is formatted in
    // one place for both forms. The wrappers below work the same way.
    io::printToFile(file, [&](std::ostream& out) { printBound(out, bound); });
}

void printValue(FILE* file, int32_t value) {
    io::printToFile(file, [&](std::ostream& out) { printValue(out, value); });
}

void printBoundVector(FILE* file, const RawBound* bounds, uint32_t n) {
    io::printToFile(file, [&](std::ostream& out) { printBoundVector(out, bounds, n); });
}

void printValueVector(FILE* file, const int32_t* values, uint32_t n) {
    io::printToFile(file, [&](std::ostream& out) { printValueVector(out, values, n); });
}

void printConstraints(FILE* file, const ClockConstraint* constraints, uint32_t n) {
    io::printToFile(file, [&](std::ostream& out) { printConstraints(out, constraints, n); });
}

void printMatrix(FILE* file, const RawBound* dbm, uint32_t dim) {
    io::printToFile(file, [&](std::ostream& out) { printMatrix(out, dbm, dim); });
}

void printDifference(FILE* file, const RawBound* a, const RawBound* b, uint32_t dim) {
    io::printToFile(file, [&](std::ostream& out) { printDifference(out, a, b, dim); });
}

void printClosureCheck(FILE* file, const RawBound* dbm, uint32_t dim) {
    io::printToFile(file, [&](std::ostream& out) { printClosureCheck(out, dbm, dim); });
}

void printChain(FILE* file, const FedNode* first, uint32_t dim) {
    io::printToFile(file, [&](std::ostream& out) { printChain(out, first, dim); });
}

}  // namespace dbm

/*
 * Fills in the parts of an edge, derives the variables it reads and writes, and prints it as
 * readable text or as reference entries. Each setter replaces an expression together with its
 * source text, so the two stay in step. The process must be set before printing, and write needs
 * both locations as well.
 */
#include "runtime/edge.h"

#include <ostream>
#include <utility>

#include "runtime/location.h"
#include "runtime/process.h"

namespace {

// A null handle adds nothing, since an edge may lack some of its expressions.
void addReadsOf(Expression::IndexSet& into, const ExpressionHandle& expression) {
    if (expression) into.insert(expression->getReads().begin(), expression->getReads().end());
}

void writeTabs(std::ostream& out, int32_t count) {
    for (int32_t tab = 0; tab < count; ++tab)
        out << '\t';
}

}  // namespace

void Edge::setGuard(ExpressionHandle newGuard, ExpressionHandle newClockGuard, std::string text) {
    guard = std::move(newGuard);
    clockGuard = std::move(newClockGuard);
    guardText = std::move(text);
}

void Edge::setAssignment(ExpressionHandle newAssignment, std::string text) {
    assignment = std::move(newAssignment);
    assignmentText = std::move(text);
}

void Edge::setProbability(ExpressionHandle newProbability, std::string text) {
    probability = std::move(newProbability);
    probabilityText = std::move(text);
}

void Edge::setSynchronisation(ExpressionHandle newSync, const ChannelSet& newChannels, std::string text) {
    sync = std::move(newSync);
    // The copy is skipped when the caller passes this edge's own set, as obtained from
    // getChannels.
    if (&newChannels != &channels) channels = newChannels;
    syncText = std::move(text);
}

void Edge::addReference(int32_t number, std::vector<int32_t> values) {
    references.push_front(Reference{number, std::move(values)});
}

// Only the assignment counts as writing; without one the set is empty.
Expression::IndexSet Edge::getWrites() const {
    return assignment ? assignment->getWrites() : Expression::IndexSet();
}

// The set absorbs duplicates, as when guard and clockGuard are the same expression. Variables read
// by the probability are not included.
Expression::IndexSet Edge::getReads() const {
    Expression::IndexSet reads;
    addReadsOf(reads, clockGuard);
    addReadsOf(reads, guard);
    addReadsOf(reads, sync);
    addReadsOf(reads, assignment);
    return reads;
}

std::ostream& Edge::write(std::ostream& out, int32_t indent) const {
    writeTabs(out, indent);
    out << process->name << "." << source->getName() << "->" << process->name << "." << target->getName()
        << " { ";
    writeTabs(out, indent);
    out << guardText << ", " << syncText << ", " << assignmentText << " }";
    return out;
}

void Edge::writeReference(std::ostream& out) const {
    for (const Reference& reference : references) {
        out << process->getIndex() << " " << reference.number << " ";
        for (int32_t value : reference.values)
            out << value << " ";
        out << "; ";
    }
}

void Edge::accept(ModelVisitor& visitor) {
    visitor.visitEdge(this);
}

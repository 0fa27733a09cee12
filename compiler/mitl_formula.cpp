/*
 * Implements the nodes of a timed temporal logic formula tree: how they are visited, printed,
 * searched for atoms and, for quantifiers, expanded into instances. Each accept hands the visitor
 * a handle to the node under its concrete class and does not descend, so the visitor decides
 * whether and in which order operands are visited. Printing and atom collection recurse through
 * the operands by themselves. A binary node also carries a hash table entry that ties its lifetime
 * to the table it was entered in.
 */
#include "compiler/mitl_formula.h"

#include <ostream>

#include "foundation/base/exceptions.h"

// Nodes that do not override this contribute no atoms.
void MitlExpr::collectAtoms(std::vector<ExpressionHandle>&) const {}

// A formula node has no read set of its own; the compiled expressions gathered by collectAtoms are
// ordinary expressions.
const Expression::IndexSet& MitlExpr::getReads() const {
    throw Bug("getReads should not be called on MitlExpressions");
}

std::ostream& operator<<(std::ostream& out, const MitlExpr& formula) {
    formula.print(out);
    return out;
}

void MitlTrue::accept(MitlVisitor& visitor) {
    visitor.visitTrue(base::Handle<MitlTrue>(this));
}

void MitlTrue::print(std::ostream& out) const {
    out << "(true)";
}

void MitlFalse::accept(MitlVisitor& visitor) {
    visitor.visitFalse(base::Handle<MitlFalse>(this));
}

void MitlFalse::print(std::ostream& out) const {
    out << "(false)";
}

// The base class is initialised first, so compiled is still intact when its two properties are
// read and is moved from only afterwards. It must not be null.
MitlAtom::MitlAtom(ExpressionHandle compiled, Ardun::expression_t sourceExpression)
    : MitlExpr(compiled->isTrivial(), compiled->isConvex()),
      expression(std::move(compiled)),
      source(std::move(sourceExpression)) {}

void MitlAtom::collectAtoms(std::vector<ExpressionHandle>& atoms) const {
    atoms.push_back(expression);
}

void MitlAtom::accept(MitlVisitor& visitor) {
    visitor.visitAtom(base::Handle<MitlAtom>(this));
}

void MitlAtom::print(std::ostream& out) const {
    out << source.toString(false);
}

MitlBinary::MitlBinary(MitlHandle leftFormula, MitlHandle rightFormula)
    : left(std::move(leftFormula)), right(std::move(rightFormula)), listing{{nullptr, 0}, this, nullptr, 0} {}

// The entry lies inside this node, so it has to leave the table before its memory goes. The table
// must still exist then, unless listing.table is null.
MitlBinary::~MitlBinary() {
    if (listing.table != nullptr) listing.table->remove(&listing);
}

void MitlBinary::enterTable(base::HashTable& table, uint32_t hash, uint32_t kind) {
    listing.hash = hash;
    listing.kind = kind;
    // The hash and kind are set before the entry goes in, and the table is recorded only after, so
    // an insert that throws leaves nothing for the destructor to remove.
    table.insert(&listing);
    listing.table = &table;
}

// Atoms come out left to right, and repeated ones are kept.
void MitlBinary::collectAtoms(std::vector<ExpressionHandle>& atoms) const {
    left->collectAtoms(atoms);
    right->collectAtoms(atoms);
}

void MitlConj::accept(MitlVisitor& visitor) {
    visitor.visitConj(base::Handle<MitlConj>(this));
}

void MitlConj::print(std::ostream& out) const {
    out << '(';
    left->print(out);
    out << "/\\";
    right->print(out);
    out << ')';
}

void MitlDisj::accept(MitlVisitor& visitor) {
    visitor.visitDisj(base::Handle<MitlDisj>(this));
}

void MitlDisj::print(std::ostream& out) const {
    out << '(';
    left->print(out);
    out << "\\/";
    right->print(out);
    out << ')';
}

MitlNext::MitlNext(MitlHandle operandFormula) : operand(std::move(operandFormula)) {}

void MitlNext::collectAtoms(std::vector<ExpressionHandle>& atoms) const {
    operand->collectAtoms(atoms);
}

void MitlNext::accept(MitlVisitor& visitor) {
    visitor.visitNext(base::Handle<MitlNext>(this));
}

void MitlNext::print(std::ostream& out) const {
    out << "(X ";
    operand->print(out);
    out << ')';
}

// With bounds 2 and 5 and operation U, operands p and q print as (pU[2;5]q).
void MitlBounded::printWith(std::ostream& out, char operation) const {
    out << '(';
    left->print(out);
    out << operation << '[' << lower << ';' << upper << ']';
    right->print(out);
    out << ')';
}

void MitlUntil::accept(MitlVisitor& visitor) {
    visitor.visitUntil(base::Handle<MitlUntil>(this));
}

void MitlUntil::print(std::ostream& out) const {
    printWith(out, 'U');
}

void MitlRelease::accept(MitlVisitor& visitor) {
    visitor.visitRelease(base::Handle<MitlRelease>(this));
}

void MitlRelease::print(std::ostream& out) const {
    printWith(out, 'R');
}

MitlQuantifier::MitlQuantifier(VariableHandle boundVariable, MitlHandle bodyFormula, int32_t number)
    : variable(std::move(boundVariable)), body(std::move(bodyFormula)), templateNumber(number) {}

// instances and instanceValues run in parallel: the same index gives an instance and the value it
// was made for.
void MitlQuantifier::addInstance(int32_t value, MitlHandle instance) {
    instances.push_back(std::move(instance));
    instanceValues.push_back(value);
    instantiated = true;
}

// The value at this position stays, so the new instance must stand for the same value. The
// position is not checked against the size.
void MitlQuantifier::replaceInstance(size_t position, MitlHandle instance) {
    instances[position] = std::move(instance);
}

// Compacts both lists in place, keeping their order. The positions must be ascending and free of
// duplicates, because only the next one is compared: from five instances, {1, 3} keeps 0, 2 and 4,
// whereas {3, 1} would remove only 3. The instantiated flag stays set even when nothing is left.
void MitlQuantifier::removeInstances(const std::vector<size_t>& positions) {
    size_t kept = 0;
    size_t next = 0;
    for (size_t position = 0; position < instances.size(); ++position) {
        if (next < positions.size() && positions[next] == position) {
            ++next;
            continue;
        }
        if (kept != position) {
            instances[kept] = std::move(instances[position]);
            instanceValues[kept] = instanceValues[position];
        }
        ++kept;
    }
    instances.resize(kept);
    instanceValues.resize(kept);
}

// The separator follows every instance, the last included: a and b with || print as (a||b||), and
// no instances as ().
void MitlQuantifier::printWith(std::ostream& out, const char* separator) const {
    out << '(';
    for (const MitlHandle& instance : instances) {
        if (instance)
            instance->print(out);
        else
            out << "(NULL)";
        out << separator;
    }
    out << ')';
}

void MitlExists::accept(MitlVisitor& visitor) {
    visitor.visitExists(base::Handle<MitlExists>(this));
}

void MitlExists::print(std::ostream& out) const {
    printWith(out, "||");
}

void MitlForall::accept(MitlVisitor& visitor) {
    visitor.visitForall(base::Handle<MitlForall>(this));
}

void MitlForall::print(std::ostream& out) const {
    if (isTrue()) {
        out << "(true)" << std::endl;
        return;
    }
    printWith(out, "&&");
}

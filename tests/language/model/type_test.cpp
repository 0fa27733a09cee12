/*
 * Pins down how type_t behaves when a type is a tree of nodes, with prefixes, labels, references
 * and ranges wrapped round a base type. The helpers build such trees, and the tests ask about
 * kind, class, constancy, bounds, fields and elements through the wrappers. Since == compares
 * identity and not structure, a test that expects a particular node keeps its handle and compares
 * the result with that. The last test covers the text of TypeException.
 */
#include "language/model/type.h"

#include "language/model/front_end_exceptions.h"

#include <gtest/gtest.h>

#include <limits>

namespace Ardun {

namespace {

// The span expected on a node whose factory got no position, from 0 up to the largest int32_t; the
// element rebuilt by getSub is checked against it.
const position_t defaultSpan(0, std::numeric_limits<int32_t>::max());

type_t primitive(nodekind_t kind) {
    return type_t::createPrimitive(kind);
}

// Takes the kind first, the reverse of createPrefix, so nested calls read from the outside in:
// prefix(BROADCAST, prefix(URGENT, type)) is broadcast over urgent.
type_t prefix(nodekind_t kind, const type_t& type) {
    return type_t::createPrefix(type, kind);
}

// A plain int as the builders make it.
type_t plainInt() {
    // The bounds are symmetric: -32768 lies outside, although a 16-bit int could hold it.
    return type_t::createRange(primitive(INT), expression_t::createConstant(-32767),
                               expression_t::createConstant(32767));
}

// The size type of an array declared with size n: the range 0 .. n - 1.
type_t arraySize(int32_t n) {
    // The upper bound is built as a SUBTRACT expression over two constants: arraySize(3) asks for
    // 3 - 1 and not for a constant 2.
    const auto upper = expression_t::createBinary(SUBTRACT, expression_t::createConstant(n),
                                                  expression_t::createConstant(1));
    return type_t::createRange(primitive(INT), expression_t::createConstant(0), upper);
}

TEST(Type, NullTypeIsUnknown) {
    const type_t none;
    EXPECT_EQ(UNKNOWN, none.getKind());
    EXPECT_TRUE(none.isUnknown());
    EXPECT_TRUE(none.is(UNKNOWN));
    EXPECT_FALSE(none.is(INT));
    EXPECT_FALSE(none.isPrefix());
    // Stripping a handle without a node must give a null handle again, which compares equal to a
    // fresh one.
    EXPECT_TRUE(none.strip() == type_t());
}

TEST(Type, IsLooksThroughPrefixesRangesReferencesAndLabels) {
    const type_t constInt = prefix(CONSTANT, plainInt());
    const type_t array = type_t::createArray(plainInt(), arraySize(3));
    const type_t processVariable = primitive(PROCESSVAR);
    // The search passes through a wrapper and can match at each level, so const int answers to
    // CONSTANT, RANGE and INT at once. A typedef or an array ends it: the int inside does not
    // count, though a const over an array still finds the array.
    const struct {
        const char* text;
        type_t type;
        nodekind_t kind;
        bool expected;
    } cases[] = {
        {"const int is int", constInt, INT, true},
        {"const int is range", constInt, RANGE, true},
        {"const int is const", constInt, CONSTANT, true},
        {"const int is bool", constInt, BOOL, false},
        {"label over int is int", type_t::createLabel(plainInt(), "T"), INT, true},
        {"ref over int is int", prefix(REF, plainInt()), INT, true},
        {"urgent broadcast chan is chan", prefix(BROADCAST, prefix(URGENT, primitive(CHANNEL))), CHANNEL,
         true},
        {"typedef of int is not int", type_t::createTypedef("T", plainInt()), INT, false},
        {"array of int is not int", array, INT, false},
        {"array is array", prefix(CONSTANT, array), ARRAY_INDEX, true},
        {"processvar is processvar", processVariable, PROCESSVAR, true},
        {"processvar is not int", processVariable, INT, false},
        {"processvar is not unknown", processVariable, UNKNOWN, false},
        {"range holder is unknown", plainInt().get(1), UNKNOWN, true},
        {"range holder is not int", plainInt().get(1), INT, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.type.is(c.kind)) << c.text;
}

TEST(Type, ClassPredicatesWidenStepByStep) {
    // Read a row from left to right: once a column turns true it stays true up to formula, so
    // GUARD is no invariant but is a constraint and a formula. Probability stands outside that
    // chain: INT has it, BOOL does not.
    const struct {
        nodekind_t kind;
        bool integral, invariant, guard, constraint, formula, probability;
    } cases[] = {
        {INT, true, true, true, true, true, true},
        {BOOL, true, true, true, true, true, false},
        {PROCESSVAR, true, true, true, true, true, false},
        {INVARIANT, false, true, true, true, true, false},
        {GUARD, false, false, true, true, true, false},
        {CONSTRAINT, false, false, false, true, true, false},
        {FORMULA, false, false, false, false, true, false},
        {CLOCK, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        const type_t type = primitive(c.kind);
        // Adds the row's type to a failure, since the checks below report the same lines for every
        // row.
        SCOPED_TRACE(type.toString());
        EXPECT_EQ(c.integral, type.isIntegral());
        EXPECT_EQ(c.invariant, type.isInvariant());
        EXPECT_EQ(c.guard, type.isGuard());
        EXPECT_EQ(c.constraint, type.isConstraint());
        EXPECT_EQ(c.formula, type.isFormula());
        EXPECT_EQ(c.probability, type.isProbability());
    }
}

TEST(Type, PrefixesAreTheWrapperKinds) {
    for (nodekind_t kind : {CONSTANT, URGENT, COMMITTED, BROADCAST, META, PROBABILITY}) {
        EXPECT_TRUE(prefix(kind, primitive(INT)).isPrefix()) << kind;
    }
    for (nodekind_t kind :
         {RANGE, LABEL, REF, ARRAY_INDEX, RECORD, TYPEDEF, FUNCTION, INT, RATE, LSC_INSTANCE}) {
        // These are bare nodes without children, so isPrefix has only the kind to go by.
        EXPECT_FALSE(type_t::createPrimitive(kind).isPrefix()) << kind;
    }
}

TEST(Type, ElementOfAConstArrayIsRebuiltConst) {
    const type_t element = plainInt();
    // The array gets the span 3 to 9, so a rebuilt element that inherited it would fail the check
    // for the default span.
    const type_t constArray = prefix(CONSTANT, type_t::createArray(element, arraySize(5), position_t(3, 9)));
    // Const passes from the array to its element: the result is a new CONSTANT node, but its child
    // is the very element handed to createArray.
    const type_t sub = constArray.getSub();
    EXPECT_EQ(CONSTANT, sub.getKind());
    EXPECT_FALSE(sub == constArray);
    EXPECT_EQ(defaultSpan, sub.getPosition());
    EXPECT_TRUE(sub.get(0) == element);

    // Names and references are looked through without rebuilding.
    const type_t named = type_t::createLabel(type_t::createArray(element, arraySize(2)), "A");
    EXPECT_TRUE(named.getSub() == element);
    EXPECT_TRUE(prefix(REF, named).getSub() == element);
}

TEST(Type, RecordFieldsAreFoundThroughWrappers) {
    const type_t x = plainInt();
    const type_t y = primitive(BOOL);
    // The label x occurs twice, at 0 and 2; the lookup below must give the first, 0.
    const type_t record = type_t::createRecord({x, y, plainInt()}, {"x", "y", "x"});
    const type_t constRecord = prefix(CONSTANT, type_t::createLabel(record, "S"));

    EXPECT_EQ(0, constRecord.findFieldIndex("x"));
    EXPECT_EQ(1, constRecord.findFieldIndex("y"));
    EXPECT_EQ(-1, constRecord.findFieldIndex("z"));
    // Labels are compared whole, so xx does not match x. A type that is no record gives -1 as
    // well, not an exception.
    EXPECT_EQ(-1, constRecord.findFieldIndex("xx"));
    EXPECT_EQ(-1, primitive(INT).findFieldIndex("x"));
    EXPECT_EQ(3u, constRecord.getFieldCount());
    EXPECT_EQ("y", constRecord.getFieldLabel(1));

    // The const around the record passes on to the field, as it does for array elements: field 1
    // comes back as CONSTANT over y.
    const type_t field = constRecord.getSubField(1);
    EXPECT_EQ(CONSTANT, field.getKind());
    EXPECT_TRUE(field.get(0) == y);
}

TEST(Type, ConstancyOfRecordsNeedsEveryField) {
    const type_t constInt = prefix(CONSTANT, plainInt());
    // isNonConstant is not the negation of isConstant. One needs every field constant, the other
    // every field non-constant, so a mixed struct is neither, and an empty struct is both because
    // it has no field to fail either test. A function is neither.
    const struct {
        const char* text;
        type_t type;
        bool constant;
        bool nonConstant;
    } cases[] = {
        {"int", plainInt(), false, true},
        {"const int", constInt, true, false},
        {"urgent const int", prefix(URGENT, constInt), true, false},
        {"struct {const int, const int}", type_t::createRecord({constInt, constInt}, {"a", "b"}), true,
         false},
        {"struct {const int, int}", type_t::createRecord({constInt, plainInt()}, {"a", "b"}), false, false},
        {"struct {int, int}", type_t::createRecord({plainInt(), plainInt()}, {"a", "b"}), false, true},
        {"struct {}", type_t::createRecord({}, {}), true, true},
        {"function", type_t::createFunction(primitive(VOID_TYPE), {}, {}), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.constant, c.type.isConstant()) << c.text;
        EXPECT_EQ(c.nonConstant, c.type.isNonConstant()) << c.text;
    }
}

TEST(Type, RangeAndSizeAreReadThroughWrappers) {
    const auto lower = expression_t::createConstant(2);
    const auto upper = expression_t::createConstant(9);
    const type_t range = type_t::createRange(primitive(INT), lower, upper, position_t(4, 6));
    // The bounds come back as the handles given to createRange, found beneath a const and a label.
    const auto [foundLower, foundUpper] = prefix(CONSTANT, type_t::createLabel(range, "R")).getRange();
    EXPECT_TRUE(foundLower == lower);
    EXPECT_TRUE(foundUpper == upper);
    // Each bound has its own UNKNOWN holder at the range's position.
    EXPECT_EQ(UNKNOWN, range.get(1).getKind());
    EXPECT_EQ(position_t(4, 6), range.get(2).getPosition());
    EXPECT_FALSE(range.get(1) == range.get(2));

    const type_t size = arraySize(4);
    const type_t array = prefix(CONSTANT, type_t::createArray(plainInt(), size));
    EXPECT_TRUE(array.getArraySize() == size);
}

TEST(Type, StripRemovesWrappersAndStripArrayDescendsIntoElements) {
    const type_t base = primitive(INT);
    // Four layers lie over the base: const, label, reference and range. strip takes them all off
    // in one call, but leaves a typedef as it is.
    const type_t wrapped = prefix(
        CONSTANT, type_t::createLabel(prefix(REF, type_t::createRange(base, expression_t::createConstant(0),
                                                                      expression_t::createConstant(1))),
                                      "T"));
    EXPECT_TRUE(wrapped.strip() == base);
    const type_t typedefType = type_t::createTypedef("T", base);
    EXPECT_TRUE(typedefType.strip() == typedefType);

    const type_t inner = type_t::createArray(wrapped, arraySize(2));
    const type_t outer = prefix(CONSTANT, type_t::createArray(inner, arraySize(3)));
    EXPECT_EQ(ARRAY_INDEX, outer.strip().getKind());
    // The way down is const, outer array, inner array, then the four layers of wrapped, ending at
    // INT. strip alone stops at the outer array.
    EXPECT_TRUE(outer.stripArray() == base);
}

TEST(Type, RenameLabelReplacesWholeLabelsOnly) {
    // T::s is also the start of T::sx, so replacing by prefix would turn the second label into
    // P::sx.
    const type_t renamed =
        type_t::createRecord(
            {type_t::createLabel(plainInt(), "T::s"), type_t::createLabel(plainInt(), "T::sx")}, {"a", "b"})
            .renameLabel("T::s", "P::s");
    EXPECT_EQ("P::s", renamed.get(0).getLabel(0));
    EXPECT_EQ("T::sx", renamed.get(1).getLabel(0));
    // Field labels of the record are not LABEL nodes and stay.
    EXPECT_EQ("a", renamed.getLabel(0));
}

TEST(Type, IdentityNotStructure) {
    // Two nodes made alike are different to ==, while a copied handle shares its node, so ==
    // cannot answer whether two types have the same structure.
    EXPECT_FALSE(primitive(INT) == primitive(INT));
    const type_t shared = primitive(INT);
    const type_t copy = shared;
    EXPECT_TRUE(copy == shared);
    EXPECT_TRUE(type_t() == type_t());
}

TEST(Type, ScopeBasedTypesLabelTheirChildrenWithSymbols) {
    scope_t parameters = scope_t::create();
    const type_t intType = plainInt();
    parameters.addSymbol("a", intType);
    parameters.addSymbol("b", primitive(CLOCK));

    for (const type_t& type : {type_t::createInstance(parameters), type_t::createLscInstance(parameters),
                               type_t::createProcess(parameters)}) {
        // Stops the test on any other count, as the calls below index children 0 and 1.
        ASSERT_EQ(2u, type.size());
        EXPECT_EQ("a", type.getLabel(0));
        EXPECT_TRUE(type.get(0) == intType);
        EXPECT_EQ("b", type.getLabel(1));
    }
    const type_t instance = type_t::createInstance(parameters);
    // The process set takes its children over from the instance: index 1 is still b, and child 0
    // is the same int node that went into the scope.
    const type_t processSet = type_t::createProcessSet(instance);
    EXPECT_EQ(PROCESS_SET, processSet.getKind());
    EXPECT_EQ("b", processSet.getLabel(1));
    EXPECT_TRUE(processSet.get(0) == intType);

    // The return type takes child 0, so the label of the first parameter is at index 1.
    const type_t function = type_t::createFunction(primitive(BOOL), {intType}, {"x"});
    EXPECT_EQ(BOOL, function.get(0).getKind());
    EXPECT_EQ("", function.getLabel(0));
    EXPECT_EQ("x", function.getLabel(1));
}

TEST(TypeException, TakesModelTextAsAnArgument) {
    const TypeException fromText("$Duplicate_definition_of x");
    EXPECT_STREQ("$Duplicate_definition_of x", fromText.what());
    // boost::format inserts the argument once and does not scan it again, so percent signs in
    // model text survive unchanged.
    const TypeException fromFormat(boost::format("$Unknown_identifier: %1%") % "a%s%1%");
    EXPECT_STREQ("$Unknown_identifier: a%s%1%", fromFormat.what());
}

}  // namespace
}  // namespace Ardun

// The layout tree: sizes and offsets of records, arrays and references, resolution by symbol identity,
// and the dump.
#include <gtest/gtest.h>

#include <sstream>

#include "compiler/symbol.h"
#include "language/model/template.h"
#include "support/compiled_model.h"

using namespace compiler_testing;

namespace {

// Reads the stored offset field, which is relative to the parent, and not getOffset(), which
// counts from the root.
std::vector<int32_t> childOffsets(const Symbol* node) {
    std::vector<int32_t> offsets;
    for (const Symbol* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        offsets.push_back(child->offset);
    }
    return offsets;
}

}  // namespace

TEST(SymbolTree, RecordFieldsFollowOneAnotherAndAnArrayMultipliesTheElementSize) {
    CompiledModel model(
        document("typedef struct { int a; int b[3]; bool c[2]; } Rec;"
                 "typedef int[2,4] Index; Rec r; Rec rs[Index];"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    Symbol* r = model.global("r");
    Symbol* rs = model.global("rs");
    // Size and child offsets are read below only after computeSize has filled them in.
    model.compiler->computeSize(r);
    model.compiler->computeSize(rs);
    // Field a takes cell 0, b cells 1 to 3 and c cells 4 and 5, so the record has 6 cells. A
    // boolean counts as a whole cell here.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 4}), childOffsets(r));
    EXPECT_EQ(6, r->size);
    // The index type int[2,4] has three values, so the array takes 3 * 6 = 18 cells, and its
    // bounds stay 2 and 4 instead of being shifted to zero.
    EXPECT_EQ(18, rs->size);
    EXPECT_EQ(2, rs->lower);
    EXPECT_EQ(4, rs->upper);
    // An array has one child that stands for its element, whatever the number of elements.
    EXPECT_EQ(0, rs->getFirstChild()->offset);
}

TEST(SymbolTree, AReferenceParameterTakesOneCellWhateverItRefersTo) {
    CompiledModel model(document("int a[4];", process("T", "int &r[4]"), "P = T(a); system P;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    // The parameter r is the first child of the process P, which binds it to a.
    Symbol* reference = model.global("P")->getFirstChild();
    ASSERT_NE(nullptr, reference);
    model.compiler->computeSize(reference);
    EXPECT_TRUE(reference->isReference);
    EXPECT_TRUE(reference->isParameter);
    EXPECT_EQ(1, reference->size);
    // The child keeps the size of the array referred to, four cells, while the reference itself
    // counts as one.
    EXPECT_EQ(4, reference->getFirstChild()->size);
}

TEST(SymbolTree, LocalsOfSiblingBlocksResolveByIdentity) {
    // Both locals are called a, so a lookup by name could not tell them apart.
    CompiledModel model(document("int g; void f(int p) { { int a = 1; } { int a = 2; } }"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    Symbol* function = model.global("f");
    ASSERT_NE(nullptr, function);
    const Ardun::function_t& record = model.parsed.global.functions.front();
    ASSERT_EQ(2u, record.variables.size());
    // The function's record lists its variables in the order of the blocks, so front is the one
    // set to 1 and back the one set to 2.
    Symbol* first = function->resolve(record.variables.front().uid);
    Symbol* second = function->resolve(record.variables.back().uid);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    // A block has no node of its own: locals of nested blocks hang directly under the function.
    EXPECT_EQ(function, first->getParent());
    EXPECT_EQ(function, second->getParent());
    EXPECT_EQ("1", first->value.toString());
    EXPECT_EQ("2", second->value.toString());
    // The function's own parameter among its children, a global among the root's.
    EXPECT_EQ("return value", function->getFirstChild()->name);
    // The cell for the return value comes first, even in a void function, so the parameters start
    // at the second child.
    EXPECT_EQ("p", function->getFirstChild()->getNextSibling()->name);
    // The global g is not a child of f; resolving from the function finds it among the root's
    // children.
    EXPECT_EQ(model.global("g"), function->resolve(model.global("g")->symbol));
}

TEST(SymbolTree, DumpIndentsChildrenByFourBlanks) {
    Symbol top;
    Symbol* root = top.addChild("r", Ardun::type_t());
    // One child gets only a size and the other only an offset, so a dump that mixed up the two
    // numbers would show.
    root->addChild("a", Ardun::type_t::createPrimitive(Ardun::INT))->size = 1;
    root->addChild("b", Ardun::type_t::createPrimitive(Ardun::BOOL))->offset = 1;
    std::ostringstream out;
    // The prefix given is put before the node itself, and its children get four more blanks. The
    // node's empty type prints as unknown.
    root->dump(out, "");
    EXPECT_EQ(
        "name: 'r', array: 0 to 0, size: 0, offset: 0, ref: 0, type: unknown\n"
        "    name: 'a', array: 0 to 0, size: 1, offset: 0, ref: 0, type: (int)\n"
        "    name: 'b', array: 0 to 0, size: 0, offset: 1, ref: 0, type: (bool)\n",
        out.str());
}

TEST(SymbolTree, OffsetsAreRelativeToTheParent) {
    Symbol root;
    Symbol* record = root.addChild("r", Ardun::type_t());
    Symbol* field = record->addChild("f", Ardun::type_t());
    // Both calls take absolute offsets, and the parent's is set first: the field then stores 13 -
    // 10 = 3, and getOffset() adds the 10 back.
    record->setOffset(10);
    field->setOffset(13);
    EXPECT_EQ(3, field->offset);
    EXPECT_EQ(13, field->getOffset());
    EXPECT_EQ(field, record->findChild(0));
    // An index past the last child gives null.
    EXPECT_EQ(nullptr, record->findChild(1));
}

TEST(SymbolTree, AnInstanceOfATemplateHoldsItsParametersThenItsDeclarations) {
    CompiledModel model(
        document("", process("T", "int k", {}, "int local; clock c;"), "P = T(3); system P;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    Ardun::template_t& templ = model.parsed.templates.front();
    // The instance is made from the template itself and not through P, so k has no argument here.
    Symbol* instance = model.compiler->getRootSymbol()->addInstance(&templ);
    std::vector<std::string> names;
    for (Symbol* child = instance->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        names.push_back(child->name);
    }
    // The instance has no name of its own, so it is reached through the returned pointer.
    EXPECT_EQ("", instance->name);
    EXPECT_EQ((std::vector<std::string>{"k", "local", "c", "a"}), names);
    EXPECT_TRUE(instance->getFirstChild()->isParameter);
    EXPECT_FALSE(instance->getFirstChild()->getNextSibling()->isParameter);
    // The template's parameter symbol leads to this instance's own node for k.
    EXPECT_EQ(instance->getFirstChild(), instance->resolve(templ.parameters[0]));
}

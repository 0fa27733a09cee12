// The record of scalar-set use that symmetry reduction reads: which sets exist, which variables hold
// their elements, and what belongs to each element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "runtime/variables.h"
#include "support/compiled_model.h"

using namespace compiler_testing;

namespace {

// Keeps the order of the list, so the comparisons below check the order of the variables along
// with their names.
std::vector<std::string> names(const std::vector<Variable*>& variables) {
    std::vector<std::string> result;
    for (const Variable* variable : variables)
        result.push_back(variable->getName());
    return result;
}

}  // namespace

TEST(ScalarsetInfo, AModelWithoutScalarSetsHasNoRecord) {
    CompiledModel model(document("int v[3]; bool b[2]; clock c;"));
    // Comparing with an empty list makes a failure print the messages. It has to stop the test,
    // because a model with errors has no System, and the steps after this need one.
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    model.layOutGlobals();
    EXPECT_TRUE(model.compiler->getScalarsetInfo().empty());
    EXPECT_FALSE(model.compiler->hasScalarsets());
}

TEST(ScalarsetInfo, DeclarationsOfANamedSetShareOneRecordWithTheirElements) {
    // Id is named, so its four uses refer to one set. The array w is indexed by a plain integer
    // and must not appear in the record.
    CompiledModel model(
        document("typedef scalar[3] Id; Id first; Id second; int v[Id]; bool flag[Id]; int w[2];"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    model.layOutGlobals();
    const ScalarsetInfo& info = model.compiler->getScalarsetInfo();
    ASSERT_EQ(1u, info.getRecords().size());
    const ScalarsetRecord& record = info.getRecords().front();
    EXPECT_EQ(3, record.size);
    // Variables whose value is an element of the set are listed in data; arrays indexed by the set
    // appear under the elements instead.
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), names(record.data));
    ASSERT_EQ(3u, record.elements.size());
    for (int32_t k = 0; k < 3; ++k) {
        const ScalarsetElement& element = record.elements[static_cast<size_t>(k)];
        std::string index = "[";
        index += std::to_string(k);
        index += ']';
        EXPECT_EQ(k, element.value);
        // Each array contributes one entry per element, in the order of declaration: element 0
        // holds "v[0]" and "flag[0]".
        EXPECT_EQ((std::vector<std::string>{"v" + index, "flag" + index}), names(element.variables));
    }
    EXPECT_TRUE(model.compiler->hasScalarsets());
}

TEST(ScalarsetInfo, EveryUseOfAnAnonymousSetIsASetOfItsOwn) {
    CompiledModel model(document("scalar[2] u; scalar[2] w;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    model.layOutGlobals();
    const std::vector<ScalarsetRecord>& records = model.compiler->getScalarsetInfo().getRecords();
    // Equal sizes do not merge the sets: without a typedef name, the two scalar[2] types give two
    // records with one variable each.
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ((std::vector<std::string>{"u"}), names(records[0].data));
    EXPECT_EQ((std::vector<std::string>{"w"}), names(records[1].data));
}

TEST(ScalarsetInfo, WhatIsDeclaredUnderAnElementLandsInThatElement) {
    CompiledModel model(document("typedef scalar[3] Id; Id holder; int[0,5] x; int[0,5] y;"));
    ASSERT_EQ(std::vector<std::string>{}, model.errors());
    model.layOutGlobals();
    ScalarsetInfo& info = model.compiler->getScalarsetInfo();
    Variable* x = model.system->getVariable(model.global("x")->getOffset());
    Variable* y = model.system->getVariable(model.global("y")->getOffset());
    const Ardun::type_t id = model.global("holder")->type;
    const Ardun::type_t range = model.global("x")->type;

    // Scopes and elements nest like a stack: each pushElement is matched by popElement before the
    // scope around it is left. What is added in between belongs to the element that is open at
    // that moment.
    info.enterScope(id);
    info.pushElement(1);
    info.addVariable(range, x);
    info.addLocation(4);
    info.addClock(2);
    // A scope over an integer range inside it is discarded when it closes.
    info.enterScope(range);
    info.pushElement(0);
    // The innermost element is now 0 of the integer range, which has no record of its own. The
    // scalar set's element 1 is still open further out, and that is where y has to end up, behind
    // x.
    info.addVariable(range, y);
    info.popElement();
    info.leaveScope();
    info.popElement();
    info.leaveScope();

    const ScalarsetRecord& record = info.getRecords().front();
    // The 0 pushed in the inner scope counts for the integer range only, so element 0 of the set
    // stays empty.
    EXPECT_TRUE(record.elements[0].variables.empty());
    EXPECT_EQ((std::vector<Variable*>{x, y}), record.elements[1].variables);
    // The number given to addLocation is found in the element's processes list.
    EXPECT_EQ((std::vector<int32_t>{4}), record.elements[1].processes);
    EXPECT_EQ((std::vector<int32_t>{2}), record.elements[1].clocks);
    EXPECT_TRUE(record.elements[2].variables.empty());
}

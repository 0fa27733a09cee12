// The layout tree: sizes and offsets of records, arrays and references, resolution by symbol identity,
// and the dump.
#include <gtest/gtest.h>

#include <sstream>

#include "compiler/symbol.h"
#include "language/model/template.h"
#include "support/compiled_model.h"

using namespace compiler_testing;

namespace {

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
    model.compiler->computeSize(r);
    model.compiler->computeSize(rs);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 4}), childOffsets(r));
    EXPECT_EQ(6, r->size);
    EXPECT_EQ(18, rs->size);
    EXPECT_EQ(2, rs->lower);
    EXPECT_EQ(4, rs->upper);
    EXPECT_EQ(0, rs->getFirstChild()->offset);
}

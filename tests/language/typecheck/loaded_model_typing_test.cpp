// Typing as a model load meets it: the checker types the system's update blocks once, when it is made,
// and a document that did not read cleanly is not typed at all: its update's type error goes unseen.
#include "language/model/system.h"
#include "language/typecheck/load_xml_model.h"
#include "language/typecheck/type_checker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ardun {
namespace {

std::vector<std::string> messages(const std::vector<diagnostic_t>& diagnostics) {
    std::vector<std::string> texts;
    for (const diagnostic_t& diagnostic : diagnostics)
        texts.push_back(diagnostic.message);
    return texts;
}

std::string model(const std::string& declarations, const std::string& systemLine) {
    return "<nta><declaration>" + declarations +
           "</declaration><template><name>P</name><location id=\"a\"/><init ref=\"a\"/></template>"
           "<system>" +
           systemLine + "</system></nta>";
}

TEST(LoadedModelTyping, AnUpdateBlockTypeErrorIsReportedOnceWhenTheCheckerIsMade) {
    const std::string document =
        model("clock x; int i; before_update { i = x } after_update { x % 2 }", "system P;");
    TimedAutomataSystem system;
    EXPECT_EQ(0, loadXmlModelBuffer(document.c_str(), system, true));
    EXPECT_EQ((std::vector<std::string>{"$Incompatible_types", "$Type_error"}), messages(system.getErrors()));

    // A walk of the whole system does not type the update blocks again.
    system.clearErrors();
    TypeChecker checker(system);
    EXPECT_EQ((std::vector<std::string>{"$Incompatible_types", "$Type_error"}), messages(system.getErrors()));
    system.accept(checker);
    EXPECT_EQ(2u, system.getErrors().size());
}

TEST(LoadedModelTyping, ASyntaxErrorElsewhereIsTheOnlyDiagnostic) {
    const std::string document = model("clock x; int i; before_update { i = x }", "system P");
    TimedAutomataSystem system;
    EXPECT_EQ(0, loadXmlModelBuffer(document.c_str(), system, true));
    const std::vector<std::string> errors = messages(system.getErrors());
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(0u, errors[0].find("$syntax_error")) << errors[0];
}

}  // namespace
}  // namespace Ardun

// Loading a model document: the result tells only whether libxml2 opened it; the system's lists tell
// what the model holds; a document that cannot be read on throws, and the next load starts afresh.
#include "language/typecheck/load_xml_model.h"

#include "language/model/system.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Ardun {
namespace {

// Keeps the order and repeats of the diagnostics, so comparing the result with an expected list
// also pins how many there are and which comes first.
std::vector<std::string> messages(const std::vector<diagnostic_t>& diagnostics) {
    std::vector<std::string> texts;
    for (const diagnostic_t& diagnostic : diagnostics)
        texts.push_back(diagnostic.message);
    return texts;
}

// Also serves as the follow-up load after a failed one, so it has to load without a single
// diagnostic. Its guard and invariant write &lt; and &gt; because the text passes through the XML
// parser before the expression parser sees it.
const char* const wellFormedModel = R"(<nta><declaration>clock x; chan c;</declaration>
    <template><name>P</name><location id="a"><label kind="invariant">x &lt;= 5</label></location>
      <init ref="a"/><transition><source ref="a"/><target ref="a"/>
        <label kind="guard">x &gt;= 2</label><label kind="synchronisation">c!</label>
        <label kind="assignment">x = 0</label></transition></template>
    <system>system P;</system></nta>)";

TEST(LoadXmlModelTest, EveryDocumentLibxmlOpensLoadsWithResultZero) {
    struct Case {
        const char* document;
        std::vector<std::string> errors;
    };
    // Errors are listed in document order: in the second case the declaration "int" ends too early
    // and is reported first, then "system ;" fails at the semicolon.
    const std::vector<Case> cases = {
        {wellFormedModel, {}},
        {R"(<nta><declaration>int</declaration><system>system ;</system></nta>)",
         {"$syntax_error: $unexpected $end", "$syntax_error: $unexpected ';'"}},
        // Problems libxml2 reports and reads on: an undeclared prefix, an external DTD not loaded.
        {R"(<nta><declaration a:b="1">int x;</declaration><system>system ;</system></nta>)",
         {"$syntax_error: $unexpected ';'"}},
        {R"(<!DOCTYPE nta SYSTEM "absent.dtd"><nta><system>system ;</system></nta>)",
         {"$syntax_error: $unexpected ';'"}},
        {R"(<nta><template><name>P</name><location id="a"/></template><system>system P;</system></nta>)",
         {"$Missing_initial_location"}},
    };
    for (const Case& c : cases) {
        // A fresh system for each case, since diagnostics collect in the system and would
        // otherwise run into the next comparison.
        TimedAutomataSystem system;
        EXPECT_EQ(0, loadXmlModelBuffer(c.document, system, true)) << c.document;
        EXPECT_EQ(c.errors, messages(system.getErrors())) << c.document;
    }
}

TEST(LoadXmlModelTest, AFunctionLeftOpenDoesNotUnbalanceTheScopesOfLaterTemplates) {
    // The brace opened by "int e(){" is never closed. P then declares its own e and Q a variable;
    // both templates must still arrive.
    const char* const document = R"(<nta><declaration>int e(){</declaration>
        <template><name>P</name><declaration>void e(){}</declaration></template>
        <template><name>Q</name><declaration>int y;</declaration></template>
        <system>system P;</system></nta>)";
    TimedAutomataSystem system;
    EXPECT_EQ(0, loadXmlModelBuffer(document, system, true));
    ASSERT_FALSE(system.getErrors().empty());
    // A find result of 0 means the message begins with "$syntax_error"; the wording after it is
    // left open.
    EXPECT_EQ(0u, system.getErrors().front().message.find("$syntax_error"))
        << system.getErrors().front().message;
    EXPECT_EQ(2u, system.getTemplates().size());
}

TEST(LoadXmlModelTest, AFatalProblemThrowsAndTheNextLoadWorks) {
    // The first two are not complete XML. The other three are well-formed XML that still throws,
    // such as an init that refers to "b" when the one location is "a".
    const std::vector<std::string> broken = {
        "",
        "<nta>",
        "<nta><template><location id='a'/><init ref='b'/></template></nta>",
        "<nta><bogus/></nta>",
        "<project><lsc><prechart/></lsc></project>",
    };
    for (const std::string& document : broken) {
        TimedAutomataSystem system;
        EXPECT_THROW(loadXmlModelBuffer(document.c_str(), system, true), std::runtime_error) << document;
        // A new system loaded right after the throw: anything the failed load left behind outside
        // its own system would show here as an error or a wrong template count.
        TimedAutomataSystem next;
        EXPECT_EQ(0, loadXmlModelBuffer(wellFormedModel, next, true));
        EXPECT_TRUE(next.getErrors().empty()) << document;
        EXPECT_EQ(1u, next.getTemplates().size());
    }
}

TEST(LoadXmlModelTest, TheOldSyntaxIsSelectedPerLoad) {
    const char* oldModel = R"(<nta><declaration>const N 5;</declaration><system/></nta>)";
    TimedAutomataSystem oldSystem;
    EXPECT_EQ(0, loadXmlModelBuffer(oldModel, oldSystem, false));
    // getIndexOf gives -1 for a name the frame lacks, so this shows that "const N 5;" really
    // declared N. The result code could not tell, as it is 0 in both syntaxes.
    EXPECT_NE(-1, oldSystem.getGlobals().frame.getIndexOf("N"));
    TimedAutomataSystem newSystem;
    EXPECT_EQ(0, loadXmlModelBuffer(oldModel, newSystem, true));
    EXPECT_TRUE(newSystem.hasErrors());
}

}  // namespace
}  // namespace Ardun

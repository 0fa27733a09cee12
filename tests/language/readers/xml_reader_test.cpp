// Model documents read into a recording system builder: the calls the reader makes, the paths it
// announces, what it reports and what it refuses.
#include "language/readers/xml_reader.h"

#include "language/model/front_end_exceptions.h"
#include "language/model/system.h"
#include "language/readers/parser.h"
#include "language/readers/system_builder.h"
#include "support/recording_builder.h"
#include "support/tree_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

// Logs each structural call as "call @path", the path being the fragment last begun, then builds
// as the system builder does. One operation may be told to throw a TypeException once.
class RecordingSystemBuilder : public SystemBuilder {
  public:
    using SystemBuilder::SystemBuilder;

    // A call is logged before the base class acts on it, so a call that is made to throw, or that
    // the builder refuses, still appears here.
    std::vector<std::string> calls;
    std::vector<std::string> fragments;  // the path of every fragment begun, in order
    // Holds a prefix of the logged call text, not just an operation name: "procState(_a" hits that
    // one location and leaves "procState(_b" alone. While it is empty nothing is thrown.
    std::string throwingOperation;

    void recordPosition(int position, int offset, int line, const std::string& path) override {
        if (offset == 0 && line == 1) fragments.push_back(path);
        SystemBuilder::recordPosition(position, offset, line, path);
    }
    // The overrides share one pattern: log first, then forward. If log throws, the base class
    // never sees the call and its state stays as it was before the operation.
    void procBegin(const char* name, bool isTimedAutomaton, const std::string& type,
                   const std::string& mode) override {
        log("procBegin(" + std::string(name) + ", " + flag(isTimedAutomaton) + ", " + type + ", " + mode +
            ")");
        SystemBuilder::procBegin(name, isTimedAutomaton, type, mode);
    }
    void procEnd() override {
        log("procEnd()");
        SystemBuilder::procEnd();
    }
    void procState(const char* name, bool hasInvariant, bool hasRate) override {
        log("procState(" + std::string(name) + ", " + flag(hasInvariant) + ", " + flag(hasRate) + ")");
        SystemBuilder::procState(name, hasInvariant, hasRate);
    }
    void procStateCommit(const char* name) override {
        log("procStateCommit(" + std::string(name) + ")");
        SystemBuilder::procStateCommit(name);
    }
    void procStateUrgent(const char* name) override {
        log("procStateUrgent(" + std::string(name) + ")");
        SystemBuilder::procStateUrgent(name);
    }
    void procStateInit(const char* name) override {
        log("procStateInit(" + std::string(name) + ")");
        SystemBuilder::procStateInit(name);
    }
    void procBranchpoint(const char* name) override {
        log("procBranchpoint(" + std::string(name) + ")");
        SystemBuilder::procBranchpoint(name);
    }
    void procEdgeBegin(const char* from, const char* to, bool controllable, const char* action) override {
        log("procEdgeBegin(" + std::string(from) + ", " + to + ", " + flag(controllable) + ", " + action +
            ")");
        SystemBuilder::procEdgeBegin(from, to, controllable, action);
    }
    void procEdgeEnd(const char* from, const char* to) override {
        log("procEdgeEnd()");
        SystemBuilder::procEdgeEnd(from, to);
    }
    void procInstanceLine() override {
        log("procInstanceLine()");
        SystemBuilder::procInstanceLine();
    }
    // Overriding one procMessage would hide any other base overloads of that name; the using
    // declaration after it keeps them callable. The same holds for procCondition and
    // procLscUpdate.
    void procMessage(const char* from, const char* to, int location, bool inPrechart) override {
        log("procMessage(" + std::string(from) + ", " + to + ", " + std::to_string(location) + ", " +
            flag(inPrechart) + ")");
        SystemBuilder::procMessage(from, to, location, inPrechart);
    }
    using SystemBuilder::procMessage;
    // Each anchor is followed by a blank and the location comes straight after, so the anchors P
    // and Q at place 6 are logged as "procCondition(P Q 6, ...".
    void procCondition(const std::vector<const char*>& anchors, int location, bool inPrechart,
                       bool hot) override {
        std::string names;
        for (const char* anchor : anchors)
            names += std::string(anchor) + " ";
        log("procCondition(" + names + std::to_string(location) + ", " + flag(inPrechart) + ", " + flag(hot) +
            ")");
        SystemBuilder::procCondition(anchors, location, inPrechart, hot);
    }
    using SystemBuilder::procCondition;
    void procLscUpdate(const char* anchor, int location, bool inPrechart) override {
        log("procLscUpdate(" + std::string(anchor) + ", " + std::to_string(location) + ", " +
            flag(inPrechart) + ")");
        SystemBuilder::procLscUpdate(anchor, location, inPrechart);
    }
    using SystemBuilder::procLscUpdate;
    void hasPrechart(bool value) override {
        log("hasPrechart(" + flag(value) + ")");
        SystemBuilder::hasPrechart(value);
    }
    void modelDone() override {
        log("modelDone()");
        SystemBuilder::modelDone();
    }

  private:
    static std::string flag(bool value) { return value ? "1" : "0"; }
    void log(const std::string& call) {
        // Before the first fragment there is no path, and the text then ends in "@". Otherwise the
        // path is that of the fragment begun last, which need not be the element the call is
        // about.
        calls.push_back(call + " @" + (fragments.empty() ? "" : fragments.back()));
        // rfind with start position 0 can match only at the beginning, which makes this a prefix
        // test.
        if (!throwingOperation.empty() && call.rfind(throwingOperation, 0) == 0) {
            // Cleared before the throw so that the failure happens once: a later call with the
            // same prefix goes through to the base class, and the tests can see how reading
            // continues.
            throwingOperation.clear();
            throw TypeException("stopped in " + call);
        }
    }
};

// GoogleTest builds a new fixture for each test, so system and builder start empty. Tests that run
// a table of documents create their own pair per case, because errors and templates would
// otherwise add up.
class XmlReaderTest : public ::testing::Test {
  protected:
    // Reads document; the fatal problem's text, or "" when the reading ended normally.
    std::string read(const std::string& document, bool newSyntax = true) {
        // Two kinds of trouble are kept apart: a fatal problem arrives as an exception and becomes
        // the returned text, while problems the reader survives are collected in the system and
        // are fetched with errors().
        try {
            EXPECT_EQ(0, parseXmlBuffer(document.c_str(), builder, newSyntax));
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "";
    }
    // Each error as "message @path".
    std::vector<std::string> errors() const {
        std::vector<std::string> texts;
        for (const diagnostic_t& error : system.getErrors())
            texts.push_back(error.message + " @" + error.start.path);
        return texts;
    }
    std::vector<std::string> callsNamed(const std::string& operation) const {
        std::vector<std::string> found;
        for (const std::string& call : builder.calls) {
            // The opening parenthesis is part of the prefix, so asking for "procState" does not
            // also return procStateInit or procStateCommit.
            if (call.rfind(operation + "(", 0) == 0) found.push_back(call);
        }
        return found;
    }
    const template_t& onlyTemplate() {
        // ASSERT_EQ cannot be used in a function that returns a value, so a wrong count is
        // recorded and execution goes on. front() still needs at least one template.
        EXPECT_EQ(1u, system.getTemplates().size());
        return system.getTemplates().front();
    }

    // The builder holds a pointer to the system, so the system is declared first: members are
    // built in this order and destroyed in reverse, which lets the system outlive its user.
    TimedAutomataSystem system;
    RecordingSystemBuilder builder{&system};
};

// A template P with the location L0 and a system line over it.
std::string withTemplateP(const std::string& templateBody) {
    // The body follows the name directly, so it must list its children in the order the reader
    // expects: declaration, locations, branch points, init, transitions. Its elements are found
    // under /nta/template[1].
    return "<nta><template><name>P</name>" + templateBody + "</template><system>system P;</system></nta>";
}

TEST_F(XmlReaderTest, ARootHoldingOnlyTheSystemLineReads) {
    // The whole process is text inside one element, so every call carries the path /nta/system.
    // Type and mode are empty for a process, which gives the bare commas in "procBegin(S, 1, , )".
    EXPECT_EQ("", read("<nta><system>process S() { state s; init s; } system S;</system></nta>"));
    EXPECT_EQ((std::vector<std::string>{"procBegin(S, 1, , ) @/nta/system", "procState(s, 0, 0) @/nta/system",
                                        "procStateInit(s) @/nta/system", "procEnd() @/nta/system",
                                        "modelDone() @/nta/system"}),
              builder.calls);
    EXPECT_TRUE(errors().empty());
}

TEST_F(XmlReaderTest, LocationNamesFollowTheIdentifierRule) {
    struct Case {
        const char* location;
        const char* name;
        std::vector<std::string> errors;
    };
    // A refused name is reported at the name element itself, although the location is still built
    // under its fallback name.
    const std::string at = " @/nta/template[1]/location[1]/name";
    // The fallback name is an underscore followed by the id. A missing or blank name takes it
    // silently, while an invalid identifier or a refused keyword takes it with an error. Not every
    // word of the language is refused: "if" stays a usable name, whereas "int", "sup" and
    // "control" do not.
    const std::vector<Case> cases = {
        {R"(<location id="a"/>)", "_a", {}},
        {R"(<location id="a"></location>)", "_a", {}},
        {R"(<location id="a"><name/></location>)", "_a", {}},
        {R"(<location id="a"><name>   </name></location>)", "_a", {}},
        {R"(<location id="a"><name>if</name></location>)", "if", {}},
        {R"(<location id="a"><name> P1 </name></location>)", "P1", {}},
        {R"(<location id="a"><name>_x$#9</name></location>)", "_x$#9", {}},
        {R"(<location id="a"><name>P 1</name></location>)", "_a", {"Invalid identifier" + at}},
        {R"(<location id="a"><name>1P</name></location>)", "_a", {"Invalid identifier" + at}},
        {R"(<location id="a"><name>int</name></location>)", "_a", {"$Keywords_are_not_allowed_here" + at}},
        {R"(<location id="a"><name>sup</name></location>)", "_a", {"$Keywords_are_not_allowed_here" + at}},
        {R"(<location id="a"><name>control</name></location>)",
         "_a",
         {"$Keywords_are_not_allowed_here" + at}},
        // Left to us: a location without an id is read under the empty id.
        {R"(<location><name>L</name></location>)", "L", {}},
        {R"(<location/>)", "_", {}},
    };
    for (const Case& c : cases) {
        TimedAutomataSystem fresh;
        RecordingSystemBuilder recorder(&fresh);
        // The init has to name the id under which the location was stored, so the reference is
        // filled with "a" only if the location text carries an id attribute.
        const std::string document =
            withTemplateP(std::string(c.location) + R"(<init ref=")" +
                          (std::string(c.location).find("id=") != std::string::npos ? "a" : "") + R"("/>)");
        EXPECT_EQ(0, parseXmlBuffer(document.c_str(), recorder, true)) << c.location;
        std::vector<std::string> messages;
        for (const diagnostic_t& error : fresh.getErrors())
            messages.push_back(error.message + " @" + error.start.path);
        EXPECT_EQ(c.errors, messages) << c.location;
        ASSERT_EQ(1u, fresh.getTemplates().size());
        const template_t& p = fresh.getTemplates().front();
        ASSERT_EQ(1u, p.locations.size()) << c.location;
        EXPECT_EQ(c.name, p.locations[0].uid.getName()) << c.location;
        // Comparing the symbols, not just their names, shows that the reference was resolved
        // through the id to the very location that was built, whatever name it ended up with.
        EXPECT_EQ(p.locations[0].uid, p.init) << c.location;
    }
}

TEST_F(XmlReaderTest, TransitionAttributesDecideControllabilityAndAction) {
    struct Case {
        const char* attributes;
        bool controllable;
        const char* action;
    };
    // Only an absent attribute or the exact text "true" makes an edge controllable; "TRUE" and "1"
    // both count as false. An absent action becomes "SKIP".
    const std::vector<Case> cases = {
        {"", true, "SKIP"},
        {R"(controllable="true")", true, "SKIP"},
        {R"(controllable="false")", false, "SKIP"},
        {R"(controllable="TRUE")", false, "SKIP"},
        {R"(controllable="1")", false, "SKIP"},
        {R"(action="go")", true, "go"},
        {R"(action="")", true, ""},
    };
    for (const Case& c : cases) {
        TimedAutomataSystem fresh;
        SystemBuilder systemBuilder(&fresh);
        const std::string document =
            withTemplateP(std::string(R"(<location id="a"/><init ref="a"/><transition )") + c.attributes +
                          R"(><source ref="a"/><target ref="a"/></transition>)");
        EXPECT_EQ(0, parseXmlBuffer(document.c_str(), systemBuilder, true));
        ASSERT_EQ(1u, fresh.getTemplates().front().edges.size()) << c.attributes;
        const edge_t& edge = fresh.getTemplates().front().edges.front();
        EXPECT_EQ(c.controllable, edge.control) << c.attributes;
        EXPECT_EQ(c.action, edge.actname) << c.attributes;
    }
}

TEST_F(XmlReaderTest, TemplatesAreReportedInDocumentOrderWithTheirPaths) {
    // The first location has a name, the other two nodes take theirs from their ids, and the
    // transitions refer to ids throughout. The nails lead to no builder call, even the one without
    // coordinates.
    EXPECT_EQ("", read(withTemplateP(R"(
        <declaration>clock x;</declaration>
        <location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label><committed/></location>
        <location id="b"><urgent/></location>
        <branchpoint id="c"/>
        <init ref="a"/>
        <transition><source ref="a"/><target ref="c"/></transition>
        <transition controllable="false" action="act"><source ref="c"/><target ref="b"/>
          <label kind="guard">x &gt; 1</label><nail x="1" y="2"/><nail/></transition>)")));
    // The paths show when fragments are begun. procState is back at the location's path although
    // the name and invariant were read before it, so the location is announced again after its
    // labels. Transitions announce no path of their own: edge calls stay at the template's path
    // until a label is parsed, and the second procEdgeEnd therefore stands at
    // transition[2]/label[1].
    EXPECT_EQ((std::vector<std::string>{
                  "procBegin(P, 1, , ) @/nta/template[1]",
                  "procState(A, 1, 0) @/nta/template[1]/location[1]",
                  "procStateCommit(A) @/nta/template[1]/location[1]",
                  "procState(_b, 0, 0) @/nta/template[1]/location[2]",
                  "procStateUrgent(_b) @/nta/template[1]/location[2]",
                  "procBranchpoint(_c) @/nta/template[1]/branchpoint[1]",
                  "procStateInit(A) @/nta/template[1]",
                  "procEdgeBegin(A, _c, 1, SKIP) @/nta/template[1]",
                  "procEdgeEnd() @/nta/template[1]",
                  "procEdgeBegin(_c, _b, 0, act) @/nta/template[1]",
                  "procEdgeEnd() @/nta/template[1]/transition[2]/label[1]",
                  "procEnd() @/nta/template[1]",
                  "modelDone() @/nta/system",
              }),
              builder.calls);
    EXPECT_TRUE(errors().empty());
    const template_t& p = onlyTemplate();
    // The document writes the comparison as an entity, and the tree shows that the parser received
    // the plain operator.
    EXPECT_EQ("LESS_EQUAL(x, 5)", treeText(p.locations[0].invariant));
    EXPECT_EQ("GREATER(x, 1)", treeText(p.edges[1].guard));
}

TEST_F(XmlReaderTest, IdsAreGlobalToTheDocumentAndTheLaterOfTwoWins) {
    // Id "a" first stands for A in P and is then taken over by C in Q. Q's transition from "a" to
    // "b" thus runs from C to B, and R's init, read last, also resolves to C. R is left out of the
    // system line but is read all the same.
    EXPECT_EQ("", read(R"(<nta>
        <template><name>P</name><location id="a"><name>A</name></location><init ref="a"/></template>
        <template><name>Q</name><location id="b"><name>B</name></location>
          <location id="a"><name>C</name></location><init ref="b"/>
          <transition><source ref="a"/><target ref="b"/></transition></template>
        <template><name>R</name><location id="r"/><init ref="a"/></template>
        <system>system P, Q;</system></nta>)"));
    EXPECT_EQ((std::vector<std::string>{"procEdgeBegin(C, B, 1, SKIP) @/nta/template[2]"}),
              callsNamed("procEdgeBegin"));
    // R's init names the location of another template: the builder refuses it.
    EXPECT_EQ(
        (std::vector<std::string>{"procStateInit(A) @/nta/template[1]", "procStateInit(B) @/nta/template[2]",
                                  "procStateInit(C) @/nta/template[3]"}),
        callsNamed("procStateInit"));
    // A reference that resolves to a location of the wrong template is an ordinary error and the
    // reading goes on. Only an id that is not known at all is fatal, as
    // FatalProblemsStopTheReading shows.
    EXPECT_EQ((std::vector<std::string>{"$Location_expected @/nta/template[3]"}), errors());
}

TEST_F(XmlReaderTest, LabelsOfUnknownKindsOrOutOfPlaceAreIgnored) {
    // The kinds used here are either unknown, wrongly capitalised, absent, or valid only for the
    // other owner: a guard on a location, an exponential rate on a transition.
    EXPECT_EQ("", read(withTemplateP(R"(
        <location id="a">
          <label kind="guard">not parsed</label><label kind="comments">not parsed</label>
          <label>no kind</label><label kind="Invariant">not parsed</label></location>
        <init ref="a"/>
        <transition><source ref="a"/><target ref="a"/>
          <label kind="exponentialrate">not parsed</label><label kind="comments">not parsed</label>
          <label>no kind</label></transition>)")));
    EXPECT_TRUE(errors().empty());
    // An empty error list alone would not prove that the text was skipped. A parsed label
    // announces its path, so the absence of any such path shows that no label reached the parser.
    for (const std::string& path : builder.fragments)
        EXPECT_EQ(std::string::npos, path.find("label")) << path;
}

TEST_F(XmlReaderTest, ElementsOutOfOrderAreLeftForLaterItemsAndTheirMissingOnesReported) {
    // The branch point before the location ends the locations; the location is then no init.
    EXPECT_EQ("", read(withTemplateP(R"(<branchpoint id="c"/><location id="a"/><init ref="c"/>)")));
    // One misplaced element causes both errors. The template's children are read in a fixed
    // sequence: the branch point ends the locations, the location then stands where the init is
    // expected, and the template is given up there. The document level meets the same location
    // where it wants the system element and reports that as missing too.
    EXPECT_EQ((std::vector<std::string>{"$Missing_initial_location @/nta/template[1]",
                                        "$Missing_system_tag @/nta"}),
              errors());
    EXPECT_EQ((std::vector<std::string>{"procBranchpoint(_c) @/nta/template[1]/branchpoint[1]"}),
              callsNamed("procBranchpoint"));
    EXPECT_TRUE(callsNamed("procState").empty());
}

TEST_F(XmlReaderTest, ASelfClosingElementHasNoText) {
    // The text after a self-closing instantiation is no instantiation: Q stays unknown.
    EXPECT_EQ("", read(R"(<nta><template><name>P</name><location id="a"/><init ref="a"/></template>
        <instantiation/>Q = P();<system>system P;</system></nta>)"));
    EXPECT_TRUE(errors().empty());
    // getIndexOf gives -1 for a name the frame does not hold, so Q was never declared by the stray
    // text.
    EXPECT_EQ(-1, system.getGlobals().frame.getIndexOf("Q"));
}

TEST_F(XmlReaderTest, AnInitWithoutReferenceIsAMissingInitialLocation) {
    EXPECT_EQ("", read(withTemplateP(R"(<location id="a"/><init/>)")));
    // Without any reference the init counts as missing, which is reported and survived. An init
    // that does refer to something, but to an unknown id, stops the reading with "Missing
    // reference".
    EXPECT_EQ((std::vector<std::string>{"$Missing_initial_location @/nta/template[1]"}), errors());
}

TEST_F(XmlReaderTest, NothingAfterTheSystemElementIsRead) {
    const std::string head = R"(<nta><template><name>P</name><location id="a"/><init ref="a"/></template>)";
    // The same unknown element is harmless after the system element and fatal before it, because
    // the reader stops looking once the system has been read.
    EXPECT_EQ("", read(head + R"(<system>system P;</system><unknown><template/></unknown></nta>)"));
    EXPECT_TRUE(errors().empty());
    // This second reading continues with the system and builder of the first, which already hold
    // P, so only the returned text is compared and not the errors or templates.
    EXPECT_EQ("Unknown tag in XML file", read(head + R"(<unknown/><system>system P;</system></nta>)"));
}

TEST_F(XmlReaderTest, TheBuilderKeepsTheTypeErrorOfAnElementAndTheReadingGoesOn) {
    // A location's type error is reported and the next location is read.
    builder.throwingOperation = "procState(_a";
    // The init refers to "b" because the location "a" is never built: the exception leaves the
    // override before the base class is called. The invariant of "a" has been parsed by then, so
    // its expression is waiting on the builder's stack and has to be discarded.
    EXPECT_EQ(
        "",
        read(withTemplateP(
            R"(<location id="a"><label kind="invariant">1</label></location><location id="b"/><init ref="b"/>)")));
    EXPECT_EQ((std::vector<std::string>{"stopped in procState(_a, 1, 0) @/nta/template[1]/location[1]"}),
              errors());
    EXPECT_EQ((std::vector<std::string>{"procState(_a, 1, 0) @/nta/template[1]/location[1]",
                                        "procState(_b, 0, 0) @/nta/template[1]/location[2]"}),
              callsNamed("procState"));
    // Nothing of the failed location is left behind.
    EXPECT_EQ(0u, builder.stackDepths()->expressions);
    // The size is asserted before the first location is read, since an index into an empty list is
    // undefined.
    ASSERT_EQ(1u, onlyTemplate().locations.size());
    EXPECT_EQ("_b", onlyTemplate().locations[0].uid.getName());
}

TEST_F(XmlReaderTest, ATypeErrorOfATransitionLeavesNothingOfItBehind) {
    builder.throwingOperation = "procEdgeEnd";
    EXPECT_EQ("", read(withTemplateP(R"(<location id="a"/><init ref="a"/>
        <transition><source ref="a"/><target ref="a"/></transition>
        <transition><source ref="a"/><target ref="a"/></transition>)")));
    // Both transitions reach procEdgeEnd, but only the first throws, as the trigger is cleared
    // when it fires. That gives two logged calls and a single error.
    EXPECT_EQ((std::vector<std::string>{"stopped in procEdgeEnd() @/nta/template[1]"}), errors());
    EXPECT_EQ(2u, callsNamed("procEdgeEnd").size());
    // The scope the builder opened for the first edge is closed with the template's.
    EXPECT_EQ(1u, builder.stackDepths()->scopes);
}

TEST_F(XmlReaderTest, ATypeErrorOfATemplateEndsItsProcedure) {
    builder.throwingOperation = "procBegin(P";
    // The exception comes before the base class has begun a template, so the children must not be
    // reported to it. The reader drops the rest of the template instead of building locations
    // without an owner.
    EXPECT_EQ("", read(withTemplateP(R"(<location id="a"/><init ref="a"/>)")));
    // The template's remaining children meet the document's sequence, which expects the system.
    EXPECT_EQ((std::vector<std::string>{"stopped in procBegin(P, 1, , ) @/nta/template[1]",
                                        "$Missing_system_tag @/nta"}),
              errors());
    EXPECT_TRUE(callsNamed("procState").empty());
}

TEST_F(XmlReaderTest, FatalProblemsStopTheReading) {
    struct Case {
        const char* document;
        const char* failure;
    };
    // A document that ends before its system element is fatal, even when all that was read is well
    // formed. For the root, a known element in the wrong place and an unknown one give different
    // messages. Source and target must each be present and carry a reference that resolves.
    const std::vector<Case> cases = {
        {"", "Unexpected end of XML document"},
        {"<nta/>", "Unexpected end of XML document"},
        {"<nta><template><name>P</name>", "Unexpected end of XML document"},
        {"<nta><declaration>int x;</declaration>", "Unexpected end of XML document"},
        {"<name>x</name>", "Missing nta or project element"},
        {"<model/>", "Unknown tag in XML file"},
        {R"(<nta><template><location id="a"/><init ref="b"/></template></nta>)", "Missing reference"},
        {R"(<nta><template><location id="a"/><init ref="a"/><transition><source/><target ref="a"/>)"
         R"(</transition></template></nta>)",
         "Missing reference"},
        {R"(<nta><template><location id="a"/><init ref="a"/><transition><target ref="a"/>)"
         R"(</transition></template></nta>)",
         "Missing source element"},
        {R"(<nta><template><location id="a"/><init ref="a"/><transition><source ref="a"/>)"
         R"(</transition></template><system/></nta>)",
         "Missing target element"},
    };
    for (const Case& c : cases) {
        TimedAutomataSystem fresh;
        SystemBuilder systemBuilder(&fresh);
        try {
            // Reading must not return here: the failure after it is reached only if no exception
            // was thrown.
            parseXmlBuffer(c.document, systemBuilder, true);
            ADD_FAILURE() << c.document << " was read";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(c.failure, error.what()) << c.document;
        }
    }
}

TEST_F(XmlReaderTest, DiagnosticsNameTheElementTheyComeFrom) {
    // Each index counts siblings of the same element from 1. The faulty assignment is the second
    // label of the third transition of the second template, which gives
    // template[2]/transition[3]/label[2]; the declaration is not repeatable and has no index.
    const std::string document = R"(<nta><declaration>int</declaration>
        <template><name>P</name><location id="a"/><init ref="a"/></template>
        <template><name>Q</name><declaration>int x;</declaration><location id="b"/><init ref="b"/>
          <transition><source ref="b"/><target ref="b"/></transition>
          <transition><source ref="b"/><target ref="b"/></transition>
          <transition><source ref="b"/><target ref="b"/>
            <label kind="guard">x &gt; 1</label><label kind="assignment">x = </label></transition></template>
        <system>system P, Q;</system></nta>)";
    EXPECT_EQ("", read(document));
    // The count is asserted because the next lines index the list. The errors stand in reading
    // order, the global declaration before the template.
    ASSERT_EQ(2u, system.getErrors().size());
    EXPECT_EQ("/nta/declaration", system.getErrors()[0].start.path);
    EXPECT_EQ("/nta/template[2]/transition[3]/label[2]", system.getErrors()[1].start.path);
}

// P and Q as the instance lines of one chart S.
std::string chartDocument(const std::string& chartItems, const std::string& type = "universal") {
    // The instance ids i and j are what chart items refer to, while the builder receives the names
    // P and Q behind them. The chart items come after the instances, and the root is a project, so
    // their paths start with /project/lscTemplate[1].
    return R"(<project><declaration>chan c; int v;</declaration>
        <template><name>P</name><location id="p"/><init ref="p"/></template>
        <template><name>Q</name><location id="q"/><init ref="q"/></template>
        <lsc><name>S</name><type>)" +
           type + R"(</type><mode>invariant</mode><yloccoord/><yloccoord>7</yloccoord>
          <instance id="i"><name>P</name></instance><instance id="j"><name>Q</name></instance>)" +
           chartItems + R"(</lsc><system>system P, Q;</system></project>)";
}

TEST_F(XmlReaderTest, ChartItemsAreReportedWithTheirLocationsAndLabels) {
    // The prechart ends at 5, so places below 5 lie in it. The text "  4abc" is read as 4, taking
    // the leading number only, and "abc" as 0, which puts both messages in the prechart. The
    // condition at 6 and the update at 7 belong to the main chart.
    EXPECT_EQ("", read(chartDocument(R"(
        <prechart><lsclocation>5</lsclocation></prechart>
        <message><source ref="i"/><target ref="j"/><lsclocation>  4abc</lsclocation>
          <label kind="message">c</label></message>
        <message><source ref="j"/><target ref="i"/><lsclocation>abc</lsclocation></message>
        <condition><anchor instanceid="i"/><anchor instanceid="j"/><lsclocation>6</lsclocation>
          <temperature>hot</temperature><label kind="condition">v &gt; 0</label></condition>
        <update><anchor instanceid="j"/><lsclocation>7</lsclocation><label kind="update">v = 1</label></update>)")));
    // The slice drops the first eight calls, four each for P and Q (procBegin, procState,
    // procStateInit, procEnd), and modelDone at the end. procCondition stands at the temperature's
    // path, so the call is made before the text of the condition's label is begun.
    EXPECT_EQ((std::vector<std::string>{
                  "procBegin(S, 0, universal, invariant) @/project/lscTemplate[1]",
                  "procInstanceLine() @/project/lscTemplate[1]/instance[1]",
                  "procInstanceLine() @/project/lscTemplate[1]/instance[2]",
                  "hasPrechart(1) @/project/lscTemplate[1]/prechart/lsclocation",
                  "procMessage(P, Q, 4, 1) @/project/lscTemplate[1]/message[1]",
                  "procMessage(Q, P, 0, 1) @/project/lscTemplate[1]/message[2]",
                  "procCondition(P Q 6, 0, 1) @/project/lscTemplate[1]/condition[1]/temperature[1]",
                  "procLscUpdate(Q, 7, 0) @/project/lscTemplate[1]/update[1]",
                  "procEnd() @/project/lscTemplate[1]",
              }),
              std::vector<std::string>(builder.calls.begin() + 8, builder.calls.end() - 1));
    // A missing message label is reported, yet procMessage was still called for that message, as
    // the list above shows.
    EXPECT_EQ((std::vector<std::string>{"$Message_label_is_required @/project/lscTemplate[1]/message[2]"}),
              errors());
    EXPECT_EQ((std::vector<std::string>{"S"}), builder.chartNames);
    // The chart is the last template because the lsc element follows P and Q in the document.
    const template_t& chart = system.getTemplates().back();
    EXPECT_FALSE(chart.isTA);
    EXPECT_EQ("SYNC(c)", treeText(chart.messages[0].label));
    EXPECT_TRUE(chart.conditions[0].isHot);
    EXPECT_EQ("GREATER(v, 0)", treeText(chart.conditions[0].label));
    EXPECT_EQ("ASSIGN(v, 1)", treeText(chart.updates[0].label));
}

TEST(XmlReaderPrechart, OnlyAPrechartElementPutsChartItemsInThePrechart) {
    // A message, a condition and an update below the place 0.
    const std::string items = R"(
        <message><source ref="i"/><target ref="j"/><lsclocation>-5</lsclocation><label kind="message">c</label></message>
        <condition><anchor instanceid="i"/><lsclocation>-5</lsclocation><temperature>cold</temperature>
          <label kind="condition">v &gt; 0</label></condition>
        <update><anchor instanceid="j"/><lsclocation>-4</lsclocation><label kind="update">v = 1</label></update>)";
    // An item is in the prechart only if there is a prechart element and the item's place is
    // strictly below its end. With the end at -4, the message and condition at -5 get the flag 1,
    // and the update at -4 itself gets 0.
    const struct {
        std::string prechart;
        std::vector<std::string> itemCalls;
    } cases[] = {
        // Without a prechart element every item is in the main chart, however low its place.
        {"",
         {"procMessage(P, Q, -5, 0) @/project/lscTemplate[1]/message[1]",
          "procCondition(P -5, 0, 0) @/project/lscTemplate[1]/condition[1]/temperature[1]",
          "procLscUpdate(Q, -4, 0) @/project/lscTemplate[1]/update[1]"}},
        // A prechart ending at -4 holds what lies below it.
        {"<prechart><lsclocation>-4</lsclocation></prechart>",
         {"procMessage(P, Q, -5, 1) @/project/lscTemplate[1]/message[1]",
          "procCondition(P -5, 1, 0) @/project/lscTemplate[1]/condition[1]/temperature[1]",
          "procLscUpdate(Q, -4, 0) @/project/lscTemplate[1]/update[1]"}},
    };
    for (const auto& c : cases) {
        TimedAutomataSystem system;
        RecordingSystemBuilder builder(&system);
        // The document is a temporary string. It lives until the end of this full expression, so
        // the pointer from c_str() stays valid for the whole call but must not be kept beyond it.
        EXPECT_EQ(0, parseXmlBuffer(chartDocument(c.prechart + items).c_str(), builder, true));
        std::vector<std::string> itemCalls;
        for (const std::string& call : builder.calls) {
            // Only the three item operations are compared; the calls for P, Q, the instances and
            // the chart itself are the same in both cases. The parenthesis keeps longer operation
            // names from matching.
            for (const char* operation : {"procMessage(", "procCondition(", "procLscUpdate("}) {
                if (call.starts_with(operation)) itemCalls.push_back(call);
            }
        }
        EXPECT_EQ(c.itemCalls, itemCalls) << c.prechart;
        // The template's own flag must follow the presence of the element and not the places of
        // the items, which are negative in both cases.
        EXPECT_EQ(!c.prechart.empty(), system.getTemplates().back().hasPrechart) << c.prechart;
    }
}

TEST_F(XmlReaderTest, AnExistentialChartWithAPrechartIsReported) {
    EXPECT_EQ("", read(chartDocument(R"(<prechart><lsclocation>1</lsclocation></prechart>)", "existential")));
    // The error is reported at the prechart element, not at the lsclocation inside it, and the
    // reading still ends normally.
    EXPECT_EQ((std::vector<std::string>{
                  "$Existential_charts_must_not_have_prechart @/project/lscTemplate[1]/prechart"}),
              errors());
}

TEST_F(XmlReaderTest, ChartItemsWithoutLabelAreReportedAtTheItem) {
    // The place 4294967295 is above the largest int, 2147483647, and is clamped to it. Wrapped
    // into 32 bits it would be -1, and a prechart given -1 is treated as one without a location.
    EXPECT_EQ("", read(chartDocument(R"(
        <condition><anchor instanceid="i"/><lsclocation>6</lsclocation><temperature>cold</temperature></condition>
        <update><anchor instanceid="j"/><lsclocation>4294967295</lsclocation></update>)")));
    // Without a label there is no label element to point at, so the path names the chart item
    // instead. The item is still passed to the builder, as the update's logged call shows.
    EXPECT_EQ((std::vector<std::string>{"$Condition_label_is_required @/project/lscTemplate[1]/condition[1]",
                                        "$Update_label_is_required @/project/lscTemplate[1]/update[1]"}),
              errors());
    // A location past the integers is the largest one, not a wrapped value.
    EXPECT_EQ(
        (std::vector<std::string>{"procLscUpdate(Q, 2147483647, 0) @/project/lscTemplate[1]/update[1]"}),
        callsNamed("procLscUpdate"));
}

TEST_F(XmlReaderTest, ChartLocationsMustBeGiven) {
    struct Case {
        const char* items;
        const char* failure;
    };
    // Unlike a missing label, each of these ends the reading. A prechart place of -1 is not told
    // apart from a missing one, although -4 is accepted elsewhere. In the message to "x" the
    // unresolved reference is met before the missing location, so the reference is what gets
    // reported.
    const std::vector<Case> cases = {
        {R"(<prechart><lsclocation>-1</lsclocation></prechart>)", "Missing LSC location"},
        {R"(<prechart><lsclocation/></prechart>)", "Missing LSC location"},
        {R"(<prechart/>)", "Missing LSC location"},
        {R"(<message><source ref="i"/><target ref="j"/></message>)", "Missing LSC location"},
        {R"(<message><source ref="i"/><target ref="x"/></message>)", "Missing reference"},
        {R"(<condition><lsclocation>1</lsclocation></condition>)", "Missing anchor element"},
        {R"(<condition><anchor instanceid="i"/><lsclocation>1</lsclocation><label kind="condition">1</label></condition>)",
         "Missing temperature"},
        {R"(<update><lsclocation>1</lsclocation></update>)", "Missing anchor element"},
    };
    for (const Case& c : cases) {
        TimedAutomataSystem fresh;
        SystemBuilder systemBuilder(&fresh);
        try {
            // If this call returns, the line below records the failure; the temporary document
            // again lives just long enough for the call.
            parseXmlBuffer(chartDocument(c.items).c_str(), systemBuilder, true);
            ADD_FAILURE() << c.items << " was read";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(c.failure, error.what()) << c.items;
        }
    }
}

TEST_F(XmlReaderTest, AnInstanceNeedsANameThatIsNoKeyword) {
    EXPECT_EQ("", read(R"(<project><lsc><name>S</name>
          <instance id="i"/><instance id="j"><name>sup</name></instance></lsc><system/></project>)"));
    const std::vector<std::string> found = errors();
    // At least three errors are needed before found[2] may be read. Only the first and the third
    // are fixed by this test; the one between them and anything after are left open.
    ASSERT_LE(3u, found.size());
    EXPECT_EQ("$Instance_name_is_required @/project/lscTemplate[1]/instance[1]", found[0]);
    EXPECT_EQ("$Keywords_are_not_allowed_here @/project/lscTemplate[1]/instance[2]/name", found[2]);
}

// The location's invariant and rate reach the builder in their own roles, whatever the order of the
// labels; labels that fail, repeat or do not belong leave nothing on the builder's stacks.
TEST_F(XmlReaderTest, LocationLabelsReachTheBuilderInTheirRoles) {
    // Location "a" has its labels in reverse order, "b" repeats both kinds, and both labels of "c"
    // fail to parse. The transition carries an invariant, a guard cut off inside a parenthesis and
    // a select cut off inside a type, so expressions, types and scopes could all be left over.
    EXPECT_EQ("", read(withTemplateP(R"(<declaration>clock x;</declaration>
        <location id="a"><label kind="exponentialrate">3</label><label kind="invariant">x &lt;= 5</label></location>
        <location id="b"><label kind="invariant">x &lt;= 1</label><label kind="invariant">x &lt;= 2</label>
          <label kind="exponentialrate">1</label><label kind="exponentialrate">2</label></location>
        <location id="c"><label kind="invariant">x &lt;= (</label><label kind="exponentialrate">4 +</label></location>
        <init ref="a"/>
        <transition><source ref="a"/><target ref="b"/><label kind="invariant">x &lt; 3</label>
          <label kind="guard">x &gt; (1 +</label><label kind="select">i : int[0,</label></transition>)")));
    // The flags tell the builder how many expressions to expect: a failed label must count as
    // absent, hence 0, 0 for "c", and a repeated one must not be counted twice.
    EXPECT_EQ((std::vector<std::string>{"procState(_a, 1, 1) @/nta/template[1]/location[1]",
                                        "procState(_b, 1, 1) @/nta/template[1]/location[2]",
                                        "procState(_c, 0, 0) @/nta/template[1]/location[3]"}),
              callsNamed("procState"));
    // Depths are taken after the whole document. Expressions and types must be back at zero, and
    // the one remaining scope is the outermost, which is not closed by any template or edge.
    const AbstractBuilder::StackDepths depths = *builder.stackDepths();
    EXPECT_EQ(0u, depths.expressions);
    EXPECT_EQ(0u, depths.types);
    EXPECT_EQ(1u, depths.scopes);
    const template_t& p = onlyTemplate();
    EXPECT_EQ("LESS_EQUAL(x, 5)", treeText(p.locations[0].invariant));
    EXPECT_EQ("3", treeText(p.locations[0].exponentialRate));
    // Of repeated labels the first one counts: x <= 1 and rate 1 are kept, and the later x <= 2
    // and rate 2 leave no trace.
    EXPECT_EQ("LESS_EQUAL(x, 1)", treeText(p.locations[1].invariant));
    EXPECT_EQ("1", treeText(p.locations[1].exponentialRate));
    EXPECT_TRUE(p.locations[2].invariant.empty());
    // None of the transition's three labels may set the guard, so it keeps the value 1 that an
    // edge without a guard has.
    EXPECT_EQ("1", treeText(p.edges[0].guard));
}

TEST_F(XmlReaderTest, ABuilderWithoutStacksTakesEveryAcceptedLocationLabel) {
    RecordingBuilder recorder;
    // The rate comes first in the document and a second invariant breaks off after its first
    // operand, so both the order of the labels and the handling of a failed one show up in the
    // recorded operations.
    EXPECT_EQ(0, parseXmlBuffer(withTemplateP(R"(<location id="a"><label kind="exponentialrate">2</label>
        <label kind="invariant">x &lt; 1</label><label kind="invariant">y &lt; (</label></location>
        <init ref="a"/>)")
                                    .c_str(),
                                recorder, true));
    const std::string operations = recorder.operations();
    // Invariants are parsed before the rate regardless of document order. The failed invariant has
    // already issued exprId(y), which stays in the record, but the first invariant was accepted,
    // so procState still gets 1 for both flags. Searching for a substring leaves the operations
    // before and after it free.
    EXPECT_NE(std::string::npos,
              operations.find(
                  "exprId(x) exprNar(1) exprBinary(17) exprId(y) error($syntax_error: $unexpected $end) "
                  "exprNar(2) procState(_a, 1, 1)"))
        << operations;
}

TEST_F(XmlReaderTest, EntitiesAreNeitherSubstitutedNorFetched) {
    // Were the inner entity replaced by its text, x would be declared globally. The outer one
    // names a file, whose contents would reach the parser as P's declaration. Both references must
    // contribute nothing, and the document must still read without errors.
    EXPECT_EQ("", read(R"(<?xml version="1.0"?>
        <!DOCTYPE nta [<!ENTITY inner "int x;"><!ENTITY outer SYSTEM "file:///etc/hostname">]>
        <nta><declaration>&inner;</declaration><template><name>P</name><declaration>&outer;</declaration>
          <location id="a"/><init ref="a"/></template><system>system P;</system></nta>)"));
    EXPECT_EQ(-1, system.getGlobals().frame.getIndexOf("x"));
    EXPECT_TRUE(errors().empty());
}

TEST_F(XmlReaderTest, LibraryDiagnosticsNeverReachStandardOutput) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The documents break in different ways: a closing tag that does not match, stray bytes after
    // the root, a tag cut off in the middle, and bytes that form no document at all.
    for (const char* malformed : {"<nta><declaration>int x;</wrong><system>system ;</system></nta>",
                                  "<nta><system>system ;</system></nta>\x01\xff<", "<nta", "\xff\xfe<"}) {
        TimedAutomataSystem fresh;
        SystemBuilder systemBuilder(&fresh);
        // Whether a given document throws or is read is of no interest here, so either outcome is
        // accepted and only the output counts.
        try {
            parseXmlBuffer(malformed, systemBuilder, true);
        } catch (const std::runtime_error&) {
        }
    }
    // Fetching the captured text also ends the capture and restores the stream, so both calls are
    // needed even if one of the texts is of no interest.
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
}

TEST_F(XmlReaderTest, EachDocumentStartsWithoutASavedTransitionSource) {
    // A shorthand transition of a text process takes its source from the last braced transition; a
    // weighted one sets none.
    constexpr int textProcess = 15;
    // The first process saves "a" as the source of its braced transition. In the second, "e -> e
    // [1]" is weighted and saves nothing, so the shorthand "-> e" uses whatever was saved before.
    // The saved source therefore outlives one parse and one builder, which is why a new document
    // has to clear it.
    auto shorthandEdge = [this](bool documentBetween) {
        RecordingBuilder first;
        parseFragment("process P() { state a, b; init a; trans a -> b { }; }", first, true, textProcess, "");
        // The document is read with the fixture's own builder, so it can affect the second process
        // only through state shared by the parser and not through the recorders.
        if (documentBetween) read("<nta><system/></nta>");
        RecordingBuilder second;
        parseFragment("process Q() { state e; init e; trans e -> e [1], -> e { }; }", second, true,
                      textProcess, "");
        const std::string operations = second.operations();
        // The last procEdgeBegin is the shorthand edge. The text is cut from there through its
        // closing parenthesis, the added 1 keeping that character.
        const std::size_t begin = operations.rfind("procEdgeBegin");
        return operations.substr(begin, operations.find(')', begin) - begin + 1);
    };
    // The order of the two checks does not matter, because each run parses the first process again
    // and saves "a" anew. An empty source in the second check can only come from the document read
    // in between.
    EXPECT_EQ("procEdgeBegin(a, e, 1, )", shorthandEdge(false));
    EXPECT_EQ("procEdgeBegin(, e, 1, )", shorthandEdge(true));
}

}  // namespace
}  // namespace Ardun::testing

// The tables behind model documents: element names, path steps, label kinds and the identifier rule.
#include "language/readers/xml_document_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ardun {
namespace {

TEST(XmlDocumentFormatTest, ExactlyTheKnownElementNamesAreFound) {
    // The list must follow the order of the XmlTag enumerators: the loop compares each index with
    // the numeric value of the tag found, so "imports" has to be 1 and "sbml", the last of the 32
    // names, has to be 31.
    const std::vector<std::string> known = {
        "nta",       "imports",   "declaration", "template",   "instantiation", "system",      "name",
        "parameter", "location",  "init",        "transition", "urgent",        "committed",   "branchpoint",
        "source",    "target",    "label",       "nail",       "project",       "lsc",         "type",
        "mode",      "yloccoord", "lsclocation", "prechart",   "instance",      "temperature", "message",
        "condition", "update",    "anchor",      "sbml"};
    ASSERT_EQ(xmlTagCount, known.size());
    for (std::size_t i = 0; i < known.size(); ++i) {
        // An unknown name ends the test here, because the next line dereferences the result and an
        // empty optional must not be dereferenced.
        ASSERT_TRUE(findXmlTag(known[i])) << known[i];
        EXPECT_EQ(i, static_cast<std::size_t>(*findXmlTag(known[i]))) << known[i];
    }
    // Matching is exact in case and length. "lscTemplate" and "ylocoord" are spellings used in
    // paths, as the next test shows, and not element names.
    for (const char* unknown : {"", "Template", "templates", "lscTemplate", "ylocoord", "a", "zz"})
        EXPECT_FALSE(findXmlTag(unknown)) << unknown;
}

TEST(XmlDocumentFormatTest, PathStepsCarryAnIndexOnlyForRepeatableElements) {
    std::string path;
    // Every step is given an index, but project and declaration drop theirs, while lsc and
    // yloccoord also change their spelling in the path.
    appendPathStep(path, XmlTag::project, 1);
    appendPathStep(path, XmlTag::lsc, 2);
    appendPathStep(path, XmlTag::yloccoord, 3);
    appendPathStep(path, XmlTag::declaration, 1);
    appendPathStep(path, XmlTag::sbml, 4);
    EXPECT_EQ("/project/lscTemplate[2]/ylocoord[3]/declaration/sbml[4]", path);
}

TEST(XmlDocumentFormatTest, LabelKindsSelectTheirFragmentWhereTheyBelong) {
    struct Case {
        const char* kind;
        std::optional<int> onLocation;
        std::optional<int> onTransition;
    };
    // Only "invariant" is taken under both owners, and with the same number. Any other known kind
    // belongs to one owner, and the match is case-sensitive, so "Guard" selects nothing.
    const std::vector<Case> cases = {
        {"invariant", 6, 6},
        {"exponentialrate", 7, std::nullopt},
        {"select", std::nullopt, 8},
        {"guard", std::nullopt, 9},
        {"synchronisation", std::nullopt, 10},
        {"assignment", std::nullopt, 11},
        {"probability", std::nullopt, 16},
        {"message", std::nullopt, 18},
        {"update", std::nullopt, 19},
        {"condition", std::nullopt, 20},
        {"Guard", std::nullopt, std::nullopt},
        {"comments", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.onLocation, labelFragmentKind(c.kind, LabelOwner::location)) << c.kind;
        EXPECT_EQ(c.onTransition, labelFragmentKind(c.kind, LabelOwner::transitionOrChartItem)) << c.kind;
    }
}

TEST(XmlDocumentFormatTest, ANameIsOneIdentifierBetweenBlanks) {
    struct Case {
        const char* text;
        const char* identifier;
        const char* error;
    };
    // Blanks around the name are trimmed, blanks inside it are an error. A digit, $ or # may
    // follow the first character; "1P" and "$a" fail because they start with one. A failed check
    // leaves the identifier empty.
    const std::vector<Case> cases = {
        {"P1", "P1", nullptr},
        {" \t P1\n ", "P1", nullptr},
        {"_a$b#9", "_a$b#9", nullptr},
        {"", "", "Identifier expected"},
        {" \r\n\t", "", "Identifier expected"},
        {"P 1", "", "Invalid identifier"},
        {"1P", "", "Invalid identifier"},
        {"$a", "", "Invalid identifier"},
        {"a-b", "", "Invalid identifier"},
        {"\xc3\xa9t\xc3\xa9", "", "Invalid identifier"},
    };
    for (const Case& c : cases) {
        const IdentifierCheck check = checkIdentifier(c.text);
        EXPECT_EQ(c.identifier, check.identifier) << c.text;
        // A null error means success, so the null case is tested apart from the text comparison.
        if (c.error == nullptr) {
            EXPECT_EQ(nullptr, check.error) << c.text;
        } else {
            EXPECT_STREQ(c.error, check.error) << c.text;
        }
    }
}

}  // namespace
}  // namespace Ardun

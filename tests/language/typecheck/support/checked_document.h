// Model documents for the checks: small documents assembled from declarations, templates and a system
// line, loaded as the server loads them, and their diagnostics with the text they cover.
//
//     const std::string document = nta("clock x; chan c;",
//                                      templ("P", "", "", location("a") + init("a") +
//                                            transition("a", "a", {{"guard", "x > 2"}})),
//                                      "system P;");
//     CheckedDocument checked(document);
//     EXPECT_EQ(expected, checked.errors());
#ifndef KALVEX_TESTS_LANGUAGE_TYPECHECK_SUPPORT_CHECKED_DOCUMENT_H
#define KALVEX_TESTS_LANGUAGE_TYPECHECK_SUPPORT_CHECKED_DOCUMENT_H

#include "language/model/system.h"
#include "support/typed_model.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Ardun::testing {

using Labels = std::vector<std::pair<std::string, std::string>>;  // kind, text

// Document pieces; texts are escaped for XML here.
std::string nta(const std::string& declarations, const std::string& templates, const std::string& systemLine);
std::string templ(const std::string& name, const std::string& parameters, const std::string& declarations,
                  const std::string& body);
// kind is "", "urgent" or "committed".
std::string location(const std::string& id, const Labels& labels = {}, const std::string& kind = "");
std::string branchpoint(const std::string& id);
std::string init(const std::string& id);
std::string transition(const std::string& source, const std::string& target, const Labels& labels = {},
                       bool controllable = true);

class CheckedDocument {
  public:
    // Loads the document with loadXmlModelBuffer in the given syntax.
    explicit CheckedDocument(const std::string& document, bool newSyntax = true);
    CheckedDocument(const CheckedDocument&) = delete;
    CheckedDocument& operator=(const CheckedDocument&) = delete;

    // Each diagnostic with the text of its fragment that it covers; "(default span)" for the span
    // of the whole document (also that of nodes made without a source location), "(outside)" when the span
    // leaves its fragment.
    std::vector<Finding> errors() const { return findings(system.getErrors()); }
    std::vector<Finding> warnings() const { return findings(system.getWarnings()); }

    TimedAutomataSystem system;
    int result = 0;

  private:
    std::vector<Finding> findings(const std::vector<diagnostic_t>& diagnostics) const;

    std::map<std::string, std::string> fragments;  // text of each element, by indexed path
};

// The text nodes of a document by path, every step indexed ("/nta[1]/template[2]/label[1]").
std::map<std::string, std::string> fragmentsByPath(const std::string& document);

}  // namespace Ardun::testing

#endif

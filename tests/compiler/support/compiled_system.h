// Models compiled as the model checker compiles them, for tests: the XML text is read and checked by
// the front end, the channel table is cleared, the Compiler translates the parsed system and the
// processes are finalised. A model the front end rejects fails the calling test with its diagnostics.
//
//     CompiledSystem model = compileXmlModel(nta("clock x; chan c;",
//                             templ("P", "", "", location("a") + init("a") +
//                                   transition("a", "a", {{"guard", "x > 2"}})),
//                             "system P;"));
//     model.system->getStaticProcesses() ...
#ifndef KALVEX_TESTS_COMPILER_SUPPORT_COMPILED_SYSTEM_H
#define KALVEX_TESTS_COMPILER_SUPPORT_COMPILED_SYSTEM_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "language/model/expression.h"
#include "language/model/system.h"
#include "runtime/system.h"

namespace compiler_testing {

using Labels = std::vector<std::pair<std::string, std::string>>;  // kind, text

// Document pieces; texts are escaped for XML here.
// An element with its text, or nothing when the text is empty; label elements of the given kinds.
std::string element(const std::string& name, const std::string& text);
std::string labels(const Labels& labels);
std::string nta(const std::string& declarations, const std::string& templates, const std::string& systemLine);
std::string templ(const std::string& name, const std::string& parameters, const std::string& declarations,
                  const std::string& body);
// kind is "", "urgent" or "committed".
std::string location(const std::string& id, const Labels& labels = {}, const std::string& kind = "");
std::string branchpoint(const std::string& id);
std::string init(const std::string& id);
std::string transition(const std::string& source, const std::string& target, const Labels& labels = {});
// The text of a file of tests/models/, from a test running in its test folder.
std::string modelFile(const std::string& name);

// The parsed and checked document only; compile it with `compile`.
struct LoadedModel {
    explicit LoadedModel(const std::string& xml);

    // Clears the channel table and compiles; compile errors propagate.
    SystemHandle compile();
    // One query over the model, parsed and checked as the server checks properties.
    Ardun::expression_t query(const std::string& text);

    std::unique_ptr<Ardun::TimedAutomataSystem> document;
    base::Handle<Compiler> compiler;
};

// Loaded, compiled and finalised.
struct CompiledSystem : LoadedModel {
    explicit CompiledSystem(const std::string& xml);

    SystemHandle system;
};

// The model of an XML text, compiled and ready to explore.
CompiledSystem compileXmlModel(const std::string& xml);

}  // namespace compiler_testing

#endif

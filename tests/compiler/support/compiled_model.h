// Models for compiler tests: a document assembled from declarations, templates and a system line,
// loaded and type-checked as the server loads it, and a Compiler over it with the first steps of a
// compilation done (a new System and Program, the layout tree with one node per global declaration).
//
//     CompiledModel model(document("int x; int y;", process("P", "", update("x = y + 1"))));
//     model.layOutGlobals();
//     model.compiler->compileExpression(model.firstUpdate());
#ifndef KALVEX_TESTS_COMPILER_SUPPORT_COMPILED_MODEL_H
#define KALVEX_TESTS_COMPILER_SUPPORT_COMPILED_MODEL_H

#include <string>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "language/model/system.h"

namespace compiler_testing {

using Labels = std::vector<std::pair<std::string, std::string>>;  // kind ("guard", ...), text

// A document; texts are escaped for XML here. Without templates it gets the process "P" with one
// location, so that declarations alone make a complete model.
std::string document(const std::string& declarations, const std::string& templates = "",
                     const std::string& systemLine = "");
// A template with one location "a" and one edge from it to itself carrying the labels.
std::string process(const std::string& name, const std::string& parameters, const Labels& edgeLabels = {},
                    const std::string& declarations = "");
Labels update(const std::string& text);
Labels guard(const std::string& text);

class CompiledModel {
  public:
    // Loads the document (new syntax) and starts the compilation; the channel table is cleared first.
    // The document's errors are kept, not thrown: a test of a faulty model reads them.
    explicit CompiledModel(const std::string& text);
    CompiledModel(const CompiledModel&) = delete;
    CompiledModel& operator=(const CompiledModel&) = delete;
    ~CompiledModel();

    // The messages of the type checker's errors.
    std::vector<std::string> errors() const;
    // computeSize, prepareInitialValues and layoutVariables for each global declaration, as the
    // compile driver does; the result is whether one of them added state.
    bool layOutGlobals();
    // The layout node of a global declaration.
    Symbol* global(const std::string& name) const;
    // Labels of the first edge of the first template.
    Ardun::expression_t firstUpdate() const;
    Ardun::expression_t firstGuard() const;
    // The first edge of the first template.
    const Ardun::edge_t& firstEdge() const;

    Ardun::TimedAutomataSystem parsed;
    CompilerHandle compiler;
    System* system = nullptr;
    Program* program = nullptr;
};

}  // namespace compiler_testing

#endif

/*
 * Takes a model text through parser, type checker and compiler, then compiles state formulas
 * against it and sets up a search checker with both. A document with errors ends the constructor
 * early and leaves system null, so loaded() has to be tested first. Each formula adds its clock
 * bounds to queryInfo, which configure passes on by address, so this object must outlive the
 * checker's use of it.
 */
#include "compiled_bench_model.h"

#include <vector>

#include "foundation/pipeline/property_keys.h"
#include "language/readers/parser.h"
#include "language/readers/system_builder.h"
#include "language/typecheck/load_xml_model.h"
#include "language/typecheck/type_checker.h"
#include "runtime/channel_registry.h"
#include "support/benchmark_models.h"

namespace {

// Keeps the property the parser reports instead of handing it on.
class PropertyKeepingBuilder : public Ardun::SystemBuilder {
  public:
    using SystemBuilder::SystemBuilder;
    void property() override { properties.push_back(popExpression()); }

    std::vector<Ardun::expression_t> properties;
};

}  // namespace

CompiledBenchModel::CompiledBenchModel(const char* file, int64_t n) {
    Ardun::loadXmlModelBuffer(benchmarkModelText(file, n).c_str(), document, true);
    if (document.hasErrors()) return;
    // The registry is shared between models, so channels of an earlier one are dropped before
    // compiling.
    ChannelRegistry::clear();
    compiler = new Compiler(&document);
    system = compiler->compile();
    system->finaliseProcesses();
    options.trace = false;
}

ExpressionHandle CompiledBenchModel::formula(const std::string& text) {
    PropertyKeepingBuilder builder(&document);
    Ardun::parsePropertyText(("E<> " + text).c_str(), builder);
    Ardun::TypeChecker checker(document);
    checker.checkProperty(builder.properties.front());
    // The E<> wrapper only makes the text a property for the parser; operand 0 is the state
    // formula itself.
    ExpressionHandle compiled = compiler->buildFormula(builder.properties.front()[0], nullptr);
    compiled->accept(queryInfo);
    return compiled;
}

void CompiledBenchModel::configure(pipeline::Connectable& checker) {
    using namespace pipeline::property;
    store = new CSS(*system, false);
    checker.setProperty(SYSTEM, system.get());
    checker.setProperty(COLOR_STATE_SET, store.get());
    checker.setProperty(TRACESTORE, nullptr);
    // reduction and lowerUpper are locals passed by address, so a checker has to read them during
    // setProperty.
    int32_t reduction = 0;
    checker.setProperty(SPACEOPT, &reduction);
    bool lowerUpper = options.extrapolation == 4;
    checker.setProperty(EXTRAPOLATE_LU, &lowerUpper);
    checker.setProperty(EXPRESSION_INFO, &queryInfo);
}

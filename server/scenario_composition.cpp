// Scenario queries: the chart the query names is turned into an observer automaton and composed with
// a private copy of the model, read again from the text the model was loaded from, type-checked and
// compiled on its own. The loaded model is never changed, so a failed composition leaves nothing
// behind and a second query composes with the model as it was loaded.
#include <memory>
#include <string>
#include <utility>

#include <boost/format.hpp>

#include "language/readers/expression_builder.h"
#include "language/typecheck/load_xml_model.h"
#include "language/typecheck/type_checker.h"
#include "runtime/channel_registry.h"
#include "runtime/edge_array.h"
#include "runtime/runtime_errors.h"
#include "scenario/translator.h"
#include "server/model_checker.h"

namespace {

// The first error recorded in the copy ends the query.
void refuseErrors(const Ardun::TimedAutomataSystem& copy) {
    if (copy.hasErrors()) throw RuntimeError(copy.getErrors().front().message);
}

}  // namespace

void ModelChecker::keepModelText(std::string text, bool newSyntax) {
    modelText = std::move(text);
    modelNewSyntax = newSyntax;
}

void ModelChecker::composeScenario() {
    auto copy = std::make_unique<Ardun::TimedAutomataSystem>();
    Ardun::loadXmlModelBuffer(modelText.c_str(), *copy, modelNewSyntax);
    refuseErrors(*copy);

    // The query's symbol belongs to the loaded model: the chart of the copy is found by its name.
    const std::string chartName = job->property[0].getSymbol().getName();
    Ardun::ident_t chart;
    if (!copy->global.frame.resolve(chartName, chart) || chart.getType().getKind() != Ardun::LSC_INSTANCE)
        throw RuntimeError((boost::format("$No_such_scenario: %1%") % chartName).str());
    bool hasMainChart = true;
    {
        // The translator reads the compiled names of the copy's processes and evaluates arguments
        // with its compiler; neither outlives the composition.
        base::Handle<Compiler> copyCompiler(new Compiler(copy.get()));
        SystemHandle copySystem = copyCompiler->compile();
        Ardun::Composer composer(copy.get(), *copyCompiler, *static_cast<Ardun::instance_t*>(chart.getData()),
                                 copySystem);
        composer.compose();
        hasMainChart = composer.hasMainChart();
    }
    // The composed model is compiled afresh, its channels and edge lists numbered from the start.
    ChannelRegistry::clear();
    EdgeArrayPool::clear();

    // The translation builds its labels untyped: the composed model is checked like a loaded one.
    Ardun::TypeChecker checker(*copy);
    copy->accept(checker);
    refuseErrors(*copy);

    Ardun::ExpressionBuilder builder(copy.get());
    job->property = builder.buildLminLmaxExpression();
    // A chart whose regions all lie in the prechart is complete as soon as its prechart is: its
    // observer has no "lmin", no run ever waits for the rest of the chart, and the leads-to holds.
    if (!hasMainChart) {
        Ardun::expression_t never = Ardun::expression_t::createConstant(0, job->property[0].getPosition());
        never.setType(Ardun::type_t::createPrimitive(Ardun::BOOL));
        job->property = Ardun::expression_t::createBinary(Ardun::SCENARIO_OBSERVER, never, job->property[1],
                                                          job->property.getPosition());
    }
    jobProperty = job->property;
    scenarioCopy = std::move(copy);
}

void ModelChecker::restoreLoadedModel() {
    if (lastKind != kindScenario) return;
    setJob(nullptr, Ardun::expression_t(), false);
    prepare(ExtrapolationInfo(), true);
}

// The translator object and the two builder-level operations the passes share: opening a template
// like an existing one, and declaring an instance.
#include "scenario/translator.h"

#include "compiler/compiler.h"
#include "language/readers/parser.h"

#include <algorithm>

namespace Ardun {

namespace {

std::vector<int32_t> sortedRegionNumbers(const chartCut_t& cut) {
    std::vector<int32_t> numbers;
    numbers.reserve(cut.regions.size());
    for (const chartRegion_t& region : cut.regions)
        numbers.push_back(region.nr);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

}  // namespace

bool ChartCutOrder::operator()(const chartCut_t& left, const chartCut_t& right) const {
    return sortedRegionNumbers(left) < sortedRegionNumbers(right);
}

Translator::Translator(TimedAutomataSystem* system, Compiler& compiler, instance_t& scenario,
                       SystemHandle compiledSystem)
    : SystemBuilder(system),
      compiler(compiler),
      scenario(scenario),
      compiledSystem(std::move(compiledSystem)) {}

Translator::~Translator() = default;

Composer::~Composer() = default;

template_t* Translator::beginTemplate(const template_t& source, const std::string& name) {
    params = source.parameters;
    procBegin(name.c_str(), true, "", "");
    template_t* opened = currentTemplate;
    system->copyVariables(*opened, source);

    // The functions are declared anew from their text, so that their bodies resolve in the new
    // template; the printer writes declarations the grammar reads back.
    std::string text;
    for (const function_t& function : source.functions)
        text += function.toString() + "\n";
    if (!text.empty()) parseFragment(text.c_str(), *this, true, 1, "");
    opened->unbound = source.unbound;
    return opened;
}

instance_t* Translator::instantiate(const std::string& name, const std::string& templateName,
                                    uint32_t argumentCount, const ArgumentMap& arguments, uint32_t unbound) {
    instantiationBegin(name.c_str(), 0, templateName.c_str());
    // The builder takes as many arguments as the count says, so the count is that of the arguments
    // found: a map that binds too few or too many is then reported by the builder like a model's,
    // instead of taking expressions that are not there.
    int32_t pushed = 0;
    ident_t source;
    if (resolve(templateName, source) && source.getData() != nullptr &&
        (source.getType().getKind() == INSTANCE || source.getType().getKind() == LSC_INSTANCE)) {
        const scope_t& parameters = static_cast<instance_t*>(source.getData())->parameters;
        for (uint32_t i = 0; i < parameters.getSize(); ++i) {
            auto argument = arguments.find(parameters[i]);
            if (argument == arguments.end()) continue;
            expressions.push_back(argument->second);
            ++pushed;
        }
    }
    if (argumentCount != static_cast<uint32_t>(pushed)) argumentCount = static_cast<uint32_t>(pushed);
    instantiationEnd(name.c_str(), 0, templateName.c_str(), static_cast<int>(argumentCount));

    ident_t symbol;
    if (!resolve(name, symbol)) return nullptr;
    const nodekind_t kind = symbol.getType().getKind();
    if (kind != INSTANCE && kind != LSC_INSTANCE) return nullptr;
    instance_t* instance = static_cast<instance_t*>(symbol.getData());
    instance->unbound = unbound;
    return instance;
}

}  // namespace Ardun

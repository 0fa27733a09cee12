// Gantt charts of the global declarations, for the simulation side: a chart declared with parameters
// becomes one chart per combination of parameter values, named like a process of a process set
// ("name(0,1)"), and an entry with a select becomes one (condition, value) pair per select value. The
// first parameter or select variable varies fastest in both expansions.
#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/expression_utilities.h"
#include "runtime/system.h"

namespace {

struct ExpandedChart {
    std::string name;
    std::list<Ardun::ganttmap_t> entries;
};

using Ranges = std::vector<std::pair<int32_t, int32_t>>;

// The (lower, upper) bounds of the range type of every symbol of the scope.
Ranges evaluateRanges(Compiler& compiler, const Ardun::scope_t& symbols) {
    Ranges ranges;
    for (uint32_t i = 0; i < symbols.getSize(); ++i) {
        const auto [lowerBound, upperBound] = symbols[i].getType().getRange();
        const int32_t lower = compiler.evaluateConstant(lowerBound);
        ranges.emplace_back(lower, compiler.evaluateConstant(upperBound));
    }
    return ranges;
}

// The number of combinations of values, saturated.
uint64_t combinations(const Ranges& ranges) {
    uint64_t count = 1;
    for (const auto& [lower, upper] : ranges)
        count = saturatedProduct(count, valueCount(lower, upper));
    return count;
}

std::vector<int32_t> lowerBounds(const Ranges& ranges) {
    std::vector<int32_t> values;
    for (const auto& range : ranges)
        values.push_back(range.first);
    return values;
}

// Like an odometer whose first digit turns fastest; false after the last combination.
bool advanceFirstFastest(std::vector<int32_t>& values, const Ranges& ranges) {
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] < ranges[i].second) {
            ++values[i];
            return true;
        }
        values[i] = ranges[i].first;
    }
    return false;
}

}  // namespace

void Compiler::compileGanttCharts(const std::list<Ardun::gantt_t>& declarations) {
    std::vector<ExpandedChart> charts;
    for (const Ardun::gantt_t& declaration : declarations) {
        const uint32_t parameterCount = declaration.parameters.getSize();
        if (parameterCount == 0) {
            charts.push_back({declaration.name, declaration.mapping});
            continue;
        }
        const Ranges ranges = evaluateRanges(*this, declaration.parameters);
        claimExpansion(combinations(ranges),
                       saturatedProduct(declaration.mapping.size() + 1, elementBytes::ganttCopy),
                       rangesSpan(declaration.parameters), "gantt chart " + declaration.name);
        std::vector<int32_t> values = lowerBounds(ranges);
        do {
            std::string name = declaration.name;
            for (size_t i = 0; i < values.size(); ++i) {
                name += i == 0 ? '(' : ',';
                name += std::to_string(values[i]);
            }
            name += ')';
            std::list<Ardun::ganttmap_t> entries = declaration.mapping;
            for (Ardun::ganttmap_t& entry : entries)
                for (uint32_t i = 0; i < parameterCount; ++i) {
                    entry.predicate = substituteSymbol(entry.predicate, declaration.parameters[i], values[i]);
                    entry.mapping = substituteSymbol(entry.mapping, declaration.parameters[i], values[i]);
                }
            charts.push_back({std::move(name), std::move(entries)});
        } while (advanceFirstFastest(values, ranges));
    }

    int32_t number = 0;
    for (const ExpandedChart& chart : charts) {
        System::GanttChart compiled{chart.name, number, {}};
        for (const Ardun::ganttmap_t& entry : chart.entries) {
            const uint32_t selectCount = entry.parameters.getSize();
            if (selectCount == 0) {
                ExpressionHandle value = compileToExpression(entry.mapping);
                compiled.entries.emplace_back(buildFormula(entry.predicate, nullptr), std::move(value));
                continue;
            }
            const Ranges ranges = evaluateRanges(*this, entry.parameters);
            claimExpansion(combinations(ranges), elementBytes::ganttCopy, rangesSpan(entry.parameters),
                           "gantt chart " + chart.name);
            std::vector<int32_t> values = lowerBounds(ranges);
            do {
                Ardun::expression_t condition = entry.predicate;
                Ardun::expression_t mapping = entry.mapping;
                for (uint32_t i = 0; i < selectCount; ++i) {
                    condition = substituteSymbol(condition, entry.parameters[i], values[i]);
                    mapping = substituteSymbol(mapping, entry.parameters[i], values[i]);
                }
                ExpressionHandle value = compileToExpression(mapping);
                compiled.entries.emplace_back(buildFormula(condition, nullptr), std::move(value));
            } while (advanceFirstFastest(values, ranges));
        }
        system->addGanttChart(std::move(compiled));
        ++number;
    }
}

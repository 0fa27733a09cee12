// What is added to a System after or beside compilation in bulk: boolean arrays packed 32 elements
// to an integer slot, meta boolean arrays, and the bookkeeping variables of the checkers ("#dist",
// "#depth" with its per-transition increment, and the clock "#time" of statistical runs).
#include <string>

#include "runtime/increment_variable.h"
#include "runtime/system.h"

namespace {

std::string elementName(const std::string& array, int32_t index) {
    return array + "[" + std::to_string(index) + "]";
}

}  // namespace

std::vector<Variable*> System::addBoolArray(const std::string& name, int32_t first,
                                            const std::vector<bool>& initialValues) {
    beginStaticChange();
    std::vector<Variable*> elements;
    elements.reserve(initialValues.size());
    int32_t bit = 0;
    for (size_t i = 0; i < initialValues.size(); ++i) {
        if (bit == 0) ++intSlotCount;
        const int32_t index = nextIndex(false);
        intVariableIndices.push_back(index);
        stateVariableIndices.push_back(index);
        elements.push_back(addVariable(
            VariableHandle(new StateBitVariable(elementName(name, first + static_cast<int32_t>(i)), bit,
                                                initialValues[i], static_cast<uint32_t>(intSlotCount - 1))),
            false));
        bit = (bit + 1) % 32;
    }
    return elements;
}

std::vector<Variable*> System::addMetaBoolArray(const std::string& name, int32_t first,
                                                const std::vector<bool>& initialValues) {
    std::vector<Variable*> elements;
    elements.reserve(initialValues.size());
    for (size_t i = 0; i < initialValues.size(); ++i)
        elements.push_back(addSystemMetaVariable(elementName(name, first + static_cast<int32_t>(i)), 0, 1,
                                                 initialValues[i] ? 1 : 0, false));
    return elements;
}

void System::addDistVariable() {
    if (findVariable("#dist") == nullptr) addStateMetaVariable("#dist", INT32_MIN, INT32_MAX, 0);
}

void System::addDepthVariable() {
    if (findVariable("#depth") != nullptr) return;
    Variable* depth = addStateMetaVariable("#depth", 0, INT32_MAX, 0);
    addAfterUpdate(ExpressionHandle(new IncrementVariable(depth)));
}

Variable* System::addTimeClock() {
    timeClockPosition = static_cast<int32_t>(clockIndices.size());
    return addClock("#time", 0.0, false);
}

void System::removeTimeClock() {
    if (timeClockPosition == -1) return;
    // "#time" is the most recently added static variable and clock.
    beginStaticChange();
    staticVariables.pop_back();
    clockIndices.pop_back();
    timeClockPosition = -1;
}

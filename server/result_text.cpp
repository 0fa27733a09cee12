#include "server/result_text.h"

#include "language/model/node_kinds.h"
#include "server/protocol_errors.h"

namespace {

constexpr int32_t rawInfinity = 0x7ffffffe;

bool weak(int32_t raw) noexcept {
    return (raw & 1) != 0;
}

int32_t boundValue(int32_t raw) noexcept {
    return raw >> 1;
}

// One expression's line after its text.
std::string boundText(const Ardun::expression_t& expression, const SupInfBound& bound, bool supremum) {
    if (!expression.getType().is(Ardun::CLOCK)) {
        // The running maximum or minimum of an integer is its answer, reached or not.
        return supremum ? " <= " + std::to_string(bound.low) : " >= " + std::to_string(bound.high);
    }
    if (!bound.seen) return " ???";
    if (supremum) {
        if (bound.low == rawInfinity) return " < inf";
        return (weak(bound.low) ? " <= " : " < ") + std::to_string(boundValue(bound.low));
    }
    return (weak(bound.high) ? " >= " : " > ") + std::to_string(boundValue(bound.high));
}

}  // namespace

std::string supInfResultText(const AbstractJob& job, const SupInfBound* bounds) {
    const bool supremum = job.getKind() == kindSupremum;
    std::string text = supremum ? "sup{" : "inf{";
    text += job.getSourceExpression(0).toString();
    text += "}:\n";
    for (int32_t i = 1; i < job.getExpressionCount(); ++i) {
        const Ardun::expression_t& expression = job.getSourceExpression(i);
        text += expression.toString();
        text += boundText(expression, bounds[i - 1], supremum);
        text += '\n';
    }
    return text;
}

void appendStatisticalResultText(std::string&, const AbstractJob&, const Options&, Outcome) {
    throw ProtocolError("Statistical result texts are not available in this build");
}

/*
 * Turns the numbers a finished check left behind into the text shown to the client. Supremum and
 * infimum results are built as a new string, one line per expression, from raw bounds that carry
 * their strictness in the lowest bit. Statistical results are first mapped to the kind they are
 * reported as, then formatted by the helper for that kind and appended to the caller's text.
 * Throughout, an outcome up to outcomeMaybeFound counts as holding, so the code relies on the
 * order of the Outcome values.
 */
#include "server/result_text.h"

#include <locale>
#include <sstream>

#include "language/model/node_kinds.h"
#include "runtime/clock_scale.h"

namespace {

constexpr int32_t rawInfinity = 0x7ffffffe;

// An odd raw bound includes its limit and an even one is strict: 7 gives "<=" or ">=", 6 gives "<"
// or ">".
bool weak(int32_t raw) noexcept {
    return (raw & 1) != 0;
}

// One expression's line after its text.
std::string boundText(const Ardun::expression_t& expression, const SupInfBound& bound, bool supremum) {
    if (!expression.getType().is(Ardun::CLOCK)) {
        // The running maximum or minimum of an integer is its answer, reached or not.
        return supremum ? " <= " + std::to_string(bound.low) : " >= " + std::to_string(bound.high);
    }
    if (!bound.seen) return " ???";
    // Clock bounds are in the zone unit of the check.
    if (supremum) {
        // Tested before scaling, or the infinity mark would be printed as an ordinary number.
        if (bound.low == rawInfinity) return " < inf";
        return (weak(bound.low) ? " <= " : " < ") + scaledValueText(bound.low);
    }
    return (weak(bound.high) ? " >= " : " > ") + scaledValueText(bound.high);
}

}  // namespace

// `bounds` must hold one record fewer than the job has expressions. A kind other than kindSupremum
// is written as an infimum.
std::string supInfResultText(const AbstractJob& job, const SupInfBound* bounds) {
    const bool supremum = job.getKind() == kindSupremum;
    std::string text = supremum ? "sup{" : "inf{";
    text += job.getSourceExpression(0).toString();
    text += "}:\n";
    for (int32_t i = 1; i < job.getExpressionCount(); ++i) {
        const Ardun::expression_t& expression = job.getSourceExpression(i);
        text += expression.toString();
        // Expression 0 is the condition and has no record, so with three expressions, 1 and 2 read
        // bounds[0] and bounds[1].
        text += boundText(expression, bounds[i - 1], supremum);
        text += '\n';
    }
    return text;
}

PropertyKind reportedKind(const AbstractJob& job) {
    const PropertyKind kind = job.getKind();
    if (kind != kindProbaBoxCompare && kind != kindProbaDiamondCompare) return kind;
    const Ardun::expression_t& property = job.property;
    // The size is checked before operand 3 is read; a property without that operand keeps the
    // job's own kind.
    if (property.empty() || property.getSize() < 4 || property[3].getDoubleValue() > 0) return kind;
    return kind == kindProbaBoxCompare ? kindProbaBoxEstimate : kindProbaDiamondEstimate;
}

// A NaN fails both comparisons and comes back unchanged.
double clampProbability(double value) noexcept {
    return value < 0 ? 0 : value > 1 ? 1 : value;
}

namespace {

// ---- Probability estimates and hypothesis tests (kinds 7 to 10) ----

void appendProbabilityText(std::ostream& text, const AbstractJob& job, PropertyKind kind,
                           const Options& options, Outcome outcome) {
    const bool box = kind == kindProbaBoxCompare || kind == kindProbaBoxEstimate;
    const char* formula = box ? "[] ..." : "<> ...";
    const bool holds = outcome <= outcomeMaybeFound;
    if (kind == kindProbaBoxEstimate || kind == kindProbaDiamondEstimate) {
        // An estimate that does not hold adds no text, whereas a hypothesis test always prints H0
        // or H1.
        if (!holds) return;
        text << "Pr(" << formula << ") in [" << clampProbability(job.lowerBound) << ','
             << clampProbability(job.upperBound) << "]\nwith confidence " << 1 - options.alpha << ".\n";
    } else if (holds) {
        // With a value of 0.5 and both deltas 0.01, acceptance prints ">= 0.51" and rejection "<=
        // 0.49".
        text << "H0: Pr(" << formula << ") >= " << job.value + options.deltaPlus << "\nwith confidence "
             << 1 - options.beta << ".\n";
    } else {
        text << "H1: Pr(" << formula << ") <= " << job.value - options.deltaMinus << "\nwith confidence "
             << 1 - options.alpha << ".\n";
    }
}

// ---- Comparison of two probabilities (kind 11) and expected values (kind 12) ----

void appendComparisonText(std::ostream& text, const Options& options, Outcome outcome) {
    // Either outcome prints a line: the ratio is set against u1 when the check holds and u0 when
    // it does not, both with confidence 1 - alpha.
    if (outcome <= outcomeMaybeFound) {
        text << "Pr(..)/Pr(..) >= " << options.u1;
    } else {
        text << "Pr(..)/Pr(..) <= " << options.u0;
    }
    text << " with confidence " << 1 - options.alpha << ".\n";
}

void appendExpectationText(std::ostream& text, const AbstractJob& job, Outcome outcome) {
    if (outcome > outcomeMaybeFound) return;
    text << (job.takeMaximum != 0 ? "E(max) = " : "E(min) = ") << job.value << '\n';
}

// ---- Probability of a formula of metric interval temporal logic (kind 45) ----

void appendMitlText(std::ostream& text, const AbstractJob& job, const Options& options, Outcome outcome) {
    if (outcome > outcomeMaybeFound) return;
    // The interval is cut to [0,1]: value 0.02 with epsilon 0.05 prints as [0,0.07].
    text << "Pr(MITL ) in [" << clampProbability(job.value - options.epsilon) << ','
         << clampProbability(job.value + options.epsilon) << "]\nwith confidence " << 1 - options.alpha
         << ".\n";
}

}  // namespace

void appendStatisticalResultText(std::string& resultText, const AbstractJob& job, const Options& options,
                                 Outcome outcome) {
    // An abandoned check decided nothing: its diagnostic stays the whole text.
    if (job.aborted) return;
    std::ostringstream text;
    // A new stream takes the global locale; the classic one keeps "." as decimal point and adds no
    // digit grouping.
    text.imbue(std::locale::classic());
    const PropertyKind kind = reportedKind(job);
    switch (kind) {
        case kindProbaBoxCompare:
        case kindProbaDiamondCompare:
        case kindProbaBoxEstimate:
        case kindProbaDiamondEstimate:
            appendProbabilityText(text, job, kind, options, outcome);
            break;
        case kindProbaCompare:
            appendComparisonText(text, options, outcome);
            break;
        case kindProbaExpected:
            appendExpectationText(text, job, outcome);
            break;
        case kindMitl:
            appendMitlText(text, job, options, outcome);
            break;
        default:
            break;
    }
    resultText += text.str();
}

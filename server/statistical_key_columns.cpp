/*
 * Maps a statistical property kind to the list of keys its checker is configured with. The lists
 * are constant tables, and the lookup returns a view of one of them, which stays valid for the
 * whole run. The frame walks the view in order and finds a value for each key by comparing it with
 * the constants of property_keys.h, so entries must be those constants, and a new key also needs a
 * branch in setStatisticalKey, which otherwise throws Bug.
 */
#include "server/statistical_key_columns.h"

#include "explorer/property_kind.h"
#include "foundation/pipeline/property_keys.h"

namespace {

using namespace pipeline::property;

// ---- Probability estimates and hypothesis tests (kinds 7 to 10) ----
constexpr const char* probabilityKeys[] = {
    SYSTEM, SILENT,  JOB,        EXPRESSION, PROBABILITY, DELTAMINUS, DELTAPLUS, DELTATIME,      ALPHA,
    BETA,   EPSILON, HISTOWIDTH, HISTOBARS,  SMCCOVER,    FEEDBACK,   SMCLOG,    SMCLOGFILENAME, OPTIONTRACE,
};

// ---- Comparison of two probabilities (kind 11) ----
constexpr const char* comparisonKeys[] = {
    SYSTEM, SILENT, JOB,        RATIO_U0,  RATIO_U1, DELTAMINUS, DELTAPLUS, DELTATIME,
    ALPHA,  BETA,   HISTOWIDTH, HISTOBARS, FEEDBACK, CMPPARAM,   SMCCOVER,
};

// ---- Expected maximum or minimum (kind 12) ----
constexpr const char* expectationKeys[] = {
    SYSTEM, SILENT, JOB, EXPRESSION, NBRUNS, HISTOWIDTH, HISTOBARS, FEEDBACK, SMCCOVER, DELTATIME,
};

// ---- Simulation of runs (kinds 13 and 14) ----
constexpr const char* simulationKeys[] = {
    SYSTEM, SILENT, JOB, EXPRESSION, SMCSTOPCONDITION, FEEDBACK, SMCRESOLUTION, DELTATIME, SMCSAMPLINGTIME,
};

// ---- Formulas of metric interval temporal logic (kind 45) ----
constexpr const char* mitlKeys[] = {
    SYSTEM,    SILENT,    JOB,      EXPRESSION, PROBABILITY,    DELTAMINUS,
    DELTAPLUS, DELTATIME, ALPHA,    BETA,       EPSILON,        HISTOWIDTH,
    HISTOBARS, SMCCOVER,  FEEDBACK, SMCLOG,     SMCLOGFILENAME, MEASUREMITLDEPTH,
};

}  // namespace

std::span<const char* const> statisticalKeyColumn(int32_t kind) noexcept {
    switch (kind) {
        case kindProbaBoxCompare:
        case kindProbaDiamondCompare:
        case kindProbaBoxEstimate:
        case kindProbaDiamondEstimate:
            return probabilityKeys;
        // The comparison column has no EXPRESSION; it carries the two ratio bounds instead.
        case kindProbaCompare:
            return comparisonKeys;
        case kindProbaExpected:
            return expectationKeys;
        case kindSimulate:
        case kindSimulateFiltered:
            return simulationKeys;
        // This column differs from the probability one only in its last key, MEASUREMITLDEPTH in
        // place of OPTIONTRACE.
        case kindMitl:
            return mitlKeys;
        default:
            // An empty view is no error here: a loop over it simply sets nothing.
            return {};
    }
}

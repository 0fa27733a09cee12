#include "explorer/sup_inf_filters.h"

#include "foundation/dbm/raw_bound.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/basic_expressions.h"
#include "runtime/clock_constraints.h"
#include "runtime/stopped_clocks.h"
#include "runtime/system.h"

bool timeDiverges(const SymbolicState& state) {
    // Extrapolation may have dropped the upper bound of an invariant's clock, so the invariants are
    // applied to a copy first.
    OwnedState copy(state.clone());
    return copy->canDelay(static_cast<const char*>(nullptr)) &&
           copy->getSystem()->checkInvariants(*copy, nullptr) && letsTimeDiverge(*copy, copy->getZone());
}

void ReachabilitySup::setProperty(const char* key, void* value) {
    if (key == pipeline::property::SUP_FEEDBACK) {
        records = static_cast<SupInfRecord*>(value);
    } else if (key == pipeline::property::JOB) {
        job = static_cast<AbstractJob*>(value);
    }
}

void ReachabilitySup::start() {
    completed = false;
    expressions.clear();
    clockExpressions.clear();
    condition.release();
    if (job == nullptr) {
        condition = new Constant(1);
        return;
    }
    condition = job->getExpression(0);
    for (int32_t i = 1; i < job->getExpressionCount(); ++i) {
        expressions.push_back(job->getExpression(i));
        clockExpressions.push_back(dynamic_cast<ClockSupExpr*>(expressions.back().get()) != nullptr);
    }
}

bool ReachabilitySup::put(Successor* successor) {
    SymbolicState& state = *successor->state;
    bool all = true;
    for (size_t i = 0; i < expressions.size(); ++i)
        ++records[i].reached;
    try {
        if (condition->evaluate(state) == 0) {
            state.release();
            return false;
        }
        // Every record is updated, also after one has been found below its limit.
        for (size_t i = 0; i < expressions.size(); ++i) {
            const int32_t value = expressions[i]->evaluate(state);
            all =
                (clockExpressions[i] ? improveClock(records[i], value, state) : improve(records[i], value)) &&
                all;
        }
    } catch (...) {
        state.release();
        throw;
    }
    // Only the state that brings the last record to its limit goes on, so that the trace leads to it
    // and not to a later successor of the same state, which the search still puts.
    if (all && !completed) {
        completed = true;
        return next->put(successor);
    }
    state.release();
    return false;
}

bool ReachabilitySup::improve(SupInfRecord& record, int32_t value) const {
    if (value >= record.low) {
        record.low = value;
        record.seen = true;
    }
    return record.high == record.low;
}

bool ReachabilitySup::improveClock(SupInfRecord& record, int32_t value, SymbolicState& state) const {
    if (value == dbm::infinity && !timeDiverges(state)) {
        record.beyondWatchBound = true;
        return false;
    }
    return improve(record, value);
}

bool ReachabilityInf::improveClock(SupInfRecord& record, int32_t value, SymbolicState&) const {
    // As lower bounds, ">= v" lies below "> v", while the raw order puts the strict bound first: the
    // comparison flips the strictness bit.
    if ((value ^ 1) <= (record.high ^ 1)) {
        record.high = value;
        record.seen = true;
    }
    return record.low == record.high;
}

bool ReachabilityInf::improve(SupInfRecord& record, int32_t value) const {
    if (value <= record.high) {
        record.high = value;
        record.seen = true;
    }
    return record.low == record.high;
}

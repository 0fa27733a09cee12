#include "explorer/sup_inf_filters.h"

#include "foundation/pipeline/property_keys.h"
#include "runtime/basic_expressions.h"
#include "runtime/symbolic_state.h"

void ReachabilitySup::setProperty(const char* key, void* value) {
    if (key == pipeline::property::SUP_FEEDBACK) {
        records = static_cast<SupInfRecord*>(value);
    } else if (key == pipeline::property::JOB) {
        job = static_cast<AbstractJob*>(value);
    }
}

void ReachabilitySup::start() {
    expressions.clear();
    condition.release();
    if (job == nullptr) {
        condition = new Constant(1);
        return;
    }
    condition = job->getExpression(0);
    for (int32_t i = 1; i < job->getExpressionCount(); ++i)
        expressions.push_back(job->getExpression(i));
}

bool ReachabilitySup::put(Successor* successor) {
    SymbolicState& state = *successor->state;
    bool all = true;
    try {
        if (condition->evaluate(state) == 0) {
            state.release();
            return false;
        }
        // Every record is updated, also after one has been found below its limit.
        for (size_t i = 0; i < expressions.size(); ++i)
            all = improve(records[i], expressions[i]->evaluate(state)) && all;
    } catch (...) {
        state.release();
        throw;
    }
    if (all) return next->put(successor);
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

bool ReachabilityInf::improve(SupInfRecord& record, int32_t value) const {
    if (value <= record.high) {
        record.high = value;
        record.seen = true;
    }
    return record.low == record.high;
}

/*
 * Holds the pending transitions in a vector whose back is the top: put interns the edges and
 * appends, get takes the last item off, and getStatistic answers for the identifier that
 * setProperty registers.
 */
#include "explorer/waiting_stack.h"

#include <utility>

#include "foundation/base/exceptions.h"
#include "foundation/pipeline/property_keys.h"
#include "runtime/edge_array.h"

void WaitingStack::setProperty(const char* key, void* value) {
    if (key == pipeline::property::STATISTICS) {
        setCollector(static_cast<StatisticsCollector*>(value));
        addStatistic(2, "Waiting stack", "Load", "states");
    }
}

bool WaitingStack::put(Successor* successor) {
    if (successor->edges[0] == nullptr) return true;
    items.push_back({successor->state, EdgeArrayPool::intern(successor->edges), successor->predicate});
    return true;
}

bool WaitingStack::get(Successor& out) {
    if (items.empty()) return false;
    // The reference ends with pop_back, so the fields are taken out first.
    Item& item = items.back();
    out.state = item.state;
    out.edges = item.transition;
    out.predicate = std::move(item.predicate);
    items.pop_back();
    return true;
}

int32_t WaitingStack::getStatistic(int32_t id) {
    if (id != 2) throw Bug("Unknown statistics ID");
    return static_cast<int32_t>(items.size());
}

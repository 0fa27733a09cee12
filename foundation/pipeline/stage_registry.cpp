/*
 * Looks up stage factories by name and runs them. create goes through getFactory and alias writes
 * through set, so a missing name and a null factory end the same way: no stage.
 */
#include "foundation/pipeline/stage_registry.h"

namespace pipeline {

Connectable* StageRegistry::create(const char* name) {
    Factory factory = getFactory(name);
    return factory == nullptr ? nullptr : factory(*this, name);
}

StageRegistry::Factory StageRegistry::getFactory(std::string_view name) const {
    auto entry = factories.find(name);
    return entry == factories.end() ? nullptr : entry->second;
}

void StageRegistry::set(std::string_view name, Factory factory) {
    auto entry = factories.find(name);
    if (entry == factories.end())
        factories.emplace(std::string(name), factory);
    else
        entry->second = factory;
}

void StageRegistry::alias(std::string_view target, std::string_view source) {
    auto entry = factories.find(source);
    // The null entry made for an unknown source can be filled by a later set, but the target stays
    // null until it is set itself.
    if (entry == factories.end()) entry = factories.emplace(std::string(source), nullptr).first;
    set(target, entry->second);
}

void StageRegistry::erase(std::string_view name) {
    auto entry = factories.find(name);
    if (entry != factories.end()) factories.erase(entry);
}

StageRegistry& standardStages() {
    // Built on the first call; later calls return the same table.
    static StageRegistry registry;
    return registry;
}

}  // namespace pipeline

#include "foundation/pipeline/connectable_collection.h"

#include <ranges>

namespace pipeline {

ConnectableCollection::~ConnectableCollection() {
    for (Connectable* member : members | std::views::reverse)
        delete member;
}

void ConnectableCollection::add(Connectable* stage) {
    if (stage != nullptr) members.push_back(stage);
}

void ConnectableCollection::start() {
    for (Connectable* member : members | std::views::reverse)
        member->start();
}

void ConnectableCollection::finish() {
    for (Connectable* member : members | std::views::reverse)
        member->finish();
}

void ConnectableCollection::setProperty(const char* key, void* value) {
    for (Connectable* member : members | std::views::reverse)
        member->setProperty(key, value);
}

}  // namespace pipeline

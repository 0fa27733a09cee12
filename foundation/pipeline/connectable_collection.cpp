#include "foundation/pipeline/connectable_collection.h"

// Members are visited last first through reverse iterators: the clang of the fuzz build cannot compile
// the standard library's reversed view.
namespace pipeline {

ConnectableCollection::~ConnectableCollection() {
    for (auto member = members.rbegin(); member != members.rend(); ++member)
        delete *member;
}

void ConnectableCollection::add(Connectable* stage) {
    if (stage != nullptr) members.push_back(stage);
}

void ConnectableCollection::start() {
    for (auto member = members.rbegin(); member != members.rend(); ++member)
        (*member)->start();
}

void ConnectableCollection::finish() {
    for (auto member = members.rbegin(); member != members.rend(); ++member)
        (*member)->finish();
}

void ConnectableCollection::setProperty(const char* key, void* value) {
    for (auto member = members.rbegin(); member != members.rend(); ++member)
        (*member)->setProperty(key, value);
}

}  // namespace pipeline

// The owning list of the stages of one chain (or of one compound stage's members).
//
// Members added later come first: broadcasts of start, finish and setProperty, and the deletion at
// destruction, reach the stages in the reverse order of their addition. A stage must be in at most
// one collection.
#ifndef KALVEX_FOUNDATION_PIPELINE_CONNECTABLE_COLLECTION_H
#define KALVEX_FOUNDATION_PIPELINE_CONNECTABLE_COLLECTION_H

#include <vector>

#include "foundation/pipeline/stage.h"

namespace pipeline {

class ConnectableCollection {
  public:
    ConnectableCollection() = default;
    virtual ~ConnectableCollection();
    ConnectableCollection(const ConnectableCollection&) = delete;
    ConnectableCollection& operator=(const ConnectableCollection&) = delete;

    // Takes ownership of the stage; a null stage is ignored.
    void add(Connectable* stage);

    void start();
    void finish();
    void setProperty(const char* key, void* value);

  private:
    // In order of addition; walked from the back.
    std::vector<Connectable*> members;
};

}  // namespace pipeline

#endif

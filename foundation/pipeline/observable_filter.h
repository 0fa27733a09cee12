// A pass-through filter that lets an observer veto an item before it is passed on and adjust the
// answer afterwards.
#ifndef KALVEX_FOUNDATION_PIPELINE_OBSERVABLE_FILTER_H
#define KALVEX_FOUNDATION_PIPELINE_OBSERVABLE_FILTER_H

#include "foundation/pipeline/stage.h"

namespace pipeline {

template <class T>
class ObservableFilter : public AbstractFilter<T, T> {
  public:
    class Observer {
      public:
        virtual ~Observer() = default;
        // False refuses the item: it is not passed on.
        virtual bool before(T* item) {
            (void)item;
            return true;
        }
        // Maps the next stage's answer to this filter's answer.
        virtual bool after(bool accepted) { return accepted; }
    };

    // The observer is not owned.
    explicit ObservableFilter(Observer& observer) : observer(&observer) {}

    bool put(T* item) override {
        if (!observer->before(item)) return false;
        return observer->after(this->next->put(item));
    }

  private:
    Observer* observer;
};

}  // namespace pipeline

#endif

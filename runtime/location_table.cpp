/*
 * Keeps two stores behind one range of numbers. Model locations lie by value in a vector that
 * reserve sizes before the first add; spawned ones are allocated singly, so growth of their vector
 * moves only the owning pointers. With 4 model locations, number 5 is the second spawned one.
 * Model locations must therefore all be added before the first spawned one, or the numbers already
 * given would shift.
 */
#include "runtime/location_table.h"

#include <cassert>

#include "foundation/base/exceptions.h"
#include "runtime/runtime_errors.h"

void LocationTable::checkLocationCount(uint32_t n) {
    if (n > maxLocations) throw RuntimeError("Cannot handle systems with more than 16777216 locations");
}

void LocationTable::reserve(uint32_t n) {
    checkLocationCount(n);
    // A request within the present reservation is accepted even after locations were added, since
    // nothing has to move.
    if (n <= reserved) return;
    // Growing the storage would move the locations already handed out.
    if (!locations.empty()) throw Bug("LocationTable::reserve after locations were added");
    locations.reserve(n);
    dynamicLocations.reserve(static_cast<size_t>(n) * 10);
    // Recorded last, so a failed allocation leaves the old limit in force.
    reserved = n;
}

Location* LocationTable::add(int32_t processIndex, int32_t index, const std::string& name, bool committed,
                             bool urgent, bool dynamic) {
    if (dynamic) {
        const int32_t number = static_cast<int32_t>(locations.size() + dynamicLocations.size());
        dynamicLocations.push_back(
            std::make_unique<Location>(number, processIndex, index, name, committed, urgent));
        return dynamicLocations.back().get();
    }
    // With no reservation the limit is 0, so the first model location is refused too.
    if (locations.size() >= reserved) throw Bug("LocationTable::add beyond the reserved locations");
    const int32_t number = static_cast<int32_t>(locations.size());
    locations.emplace_back(number, processIndex, index, name, committed, urgent);
    return &locations.back();
}

Location* LocationTable::at(int32_t i) {
    assert(i >= 0 && static_cast<size_t>(i) < locations.size() + dynamicLocations.size());
    const size_t position = static_cast<size_t>(i);
    if (position < locations.size()) return &locations[position];
    return dynamicLocations[position - locations.size()].get();
}

const Location* LocationTable::at(int32_t i) const {
    return const_cast<LocationTable*>(this)->at(i);
}

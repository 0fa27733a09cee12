// Every location of a System: the model's locations by value, numbered from 0 in the order the
// compiler adds them, then the locations of spawned processes on the heap.
//
// States, edges and processes hold plain pointers to locations, so no location moves once handed
// out: the compiler reserves room for all model locations before adding the first, and adding more
// than were reserved is an internal error.
#ifndef KALVEX_RUNTIME_LOCATION_TABLE_H
#define KALVEX_RUNTIME_LOCATION_TABLE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/location.h"

class LocationTable {
  public:
    static constexpr uint32_t maxLocations = 16777216;

    LocationTable() = default;
    LocationTable(const LocationTable&) = delete;
    LocationTable& operator=(const LocationTable&) = delete;

    // RuntimeError when a system would need more locations than the table can hold.
    static void checkLocationCount(uint32_t n);
    // Room for n model locations (and ten times as many spawned ones); nothing changes when n is
    // refused.
    void reserve(uint32_t n);
    // A new location numbered after all the present ones.
    Location* add(int32_t processIndex, int32_t index, const std::string& name, bool committed, bool urgent,
                  bool dynamic);
    // Forgets the locations of spawned processes.
    void clearDynamic() noexcept { dynamicLocations.clear(); }
    // The number of model locations.
    int32_t size() const noexcept { return static_cast<int32_t>(locations.size()); }
    // Model location i, or for i >= size() spawned location i - size().
    Location* at(int32_t i);
    const Location* at(int32_t i) const;

  private:
    std::vector<Location> locations;
    std::vector<std::unique_ptr<Location>> dynamicLocations;
    size_t reserved = 0;
};

#endif

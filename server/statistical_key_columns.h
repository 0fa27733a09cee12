// The configuration a statistical checker receives from the model checker: which property keys, in
// which order, for each statistical property kind. The frame that runs the checker sets these keys
// in this order and then "verifier:STATISTICS"; the value of each key is the frame's.
#ifndef KALVEX_SERVER_STATISTICAL_KEY_COLUMNS_H
#define KALVEX_SERVER_STATISTICAL_KEY_COLUMNS_H

#include <cstdint>
#include <span>

// The keys of the checker of a statistical kind (7 to 14 and 45), in order; empty for other kinds.
std::span<const char* const> statisticalKeyColumn(int32_t kind) noexcept;

#endif

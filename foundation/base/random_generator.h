// The engine's random-number source: a Mersenne Twister (MT19937) with the few distributions the
// simulator, the statistical checkers and the byte-code machine draw from.
//
// Instances are seeded from one process-wide counter that each construction increments, so the
// instances of one process draw different streams; the server starts the counter from the clock.
#ifndef KALVEX_FOUNDATION_BASE_RANDOM_GENERATOR_H
#define KALVEX_FOUNDATION_BASE_RANDOM_GENERATOR_H

#include <cstdint>
#include <memory>

namespace base {

class RandomGenerator {
  public:
    RandomGenerator();
    ~RandomGenerator();
    RandomGenerator(const RandomGenerator&) = delete;
    RandomGenerator& operator=(const RandomGenerator&) = delete;

    // Sets the seed that the next instance takes; instances already made are not affected.
    static void setSeed(uint32_t seed);

    // A real in [0, 1).
    double uniform01();
    // A real in [low, high).
    double uniform(double low, double high);
    // An exponentially distributed delay of the given rate (rate > 0).
    double exponential(double rate);
    // An integer in [0, n] (n >= 0), by scaling one 32-bit output: floor(y * (n + 1) / 2^32).
    int uniformInt(int n);

  private:
    struct Record;
    std::unique_ptr<Record> record;
};

}  // namespace base

#endif

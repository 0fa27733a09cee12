/*
 * Draws each distribution from the instance's own engine. Reals pass through a RealAdaptor that
 * scales one engine output, while uniformInt reads the engine directly, so the order of mixed
 * calls determines every result. The seed counter is shared without a lock.
 */
#include "foundation/base/random_generator.h"

#include <cmath>
#include <random>

namespace base {
namespace {

uint32_t seedCounter = 42;

constexpr double twoToThe32 = 4294967296.0;

// Real adaptor over [low, high): scales one 32-bit output, drawing again in the rare case that
// rounding lands on the upper end.
class RealAdaptor {
  public:
    RealAdaptor(std::mt19937& engine, double low, double high) : engine(engine), low(low), high(high) {}

    double operator()() {
        for (;;) {
            double value = low + (static_cast<double>(engine()) / twoToThe32) * (high - low);
            if (value < high) return value;
        }
    }

  private:
    std::mt19937& engine;
    double low;
    double high;
};

}  // namespace

// The adaptors refer to the engine beside them, so it is declared first and a Record must not be
// copied.
struct RandomGenerator::Record {
    std::mt19937 engine;
    RealAdaptor unitInterval{engine, 0.0, 1.0};
    RealAdaptor wordInterval{engine, 0.0, 4294967295.0};
};

RandomGenerator::RandomGenerator() : record(std::make_unique<Record>()) {
    record->engine.seed(seedCounter++);
}

RandomGenerator::~RandomGenerator() = default;

void RandomGenerator::setSeed(uint32_t seed) {
    seedCounter = seed;
}

double RandomGenerator::uniform01() {
    return record->unitInterval();
}

double RandomGenerator::uniform(double low, double high) {
    return low + (high - low) * record->wordInterval() / 4294967295.0;
}

double RandomGenerator::exponential(double rate) {
    // 1 - u lies in (0, 1], so the logarithm never sees 0.
    return -std::log(1.0 - uniform01()) / rate;
}

int RandomGenerator::uniformInt(int n) {
    // Adding in unsigned arithmetic keeps n = 2147483647 from overflowing.
    uint64_t range = static_cast<uint32_t>(static_cast<uint32_t>(n) + 1u);
    uint64_t output = record->engine();
    // With n = 5, an output of 2147483648 gives 3.
    return static_cast<int>(static_cast<uint32_t>((output * range) >> 32));
}

}  // namespace base

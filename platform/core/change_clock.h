#pragma once
// ChangeClock: a count of changes, owned by whoever mirrors what it counts
// (an engine's object transforms, a physics world's watched fields). A
// mirror keeps the reading it last worked from: while the clock reads the
// same, nothing it counts has changed, and one comparison says so instead
// of a look at every object. Each engine (each world) has its own clocks, so
// two engines in one process never see each other's writes.
//
// Not thread-safe: an engine and its systems run on one thread.
#include <cstdint>

namespace engine {

class ChangeClock {
public:
    // Changes so far; never goes back.
    std::uint64_t now() const { return count_; }
    // Counts one change; returns the new reading (a stamp later than every earlier one).
    std::uint64_t tick() { return ++count_; }

private:
    std::uint64_t count_ = 0;
};

} // namespace engine

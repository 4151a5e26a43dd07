#pragma once
// The ring rule of the impact-effect pool, as a pure function: which slots
// one call uses and where the counter goes. `counter` is the 1-based number
// of the next slot; `n` the number of slots.
//
// Calls 1 .. n-2 of a cycle use one slot each; call n-1 uses the last two
// slots at once and sends the counter back to 1. A counter above n uses
// nothing (the kind is stuck, as the scene set it). A counter of 0 or below
// is taken as 1, so no call ever addresses a slot before the array.
#include <array>

struct RingUse {
    std::array<int, 2> slots{-1, -1}; // 0-based, in the order they are placed
    int count = 0;
};

inline RingUse recycle_ring_step(int& counter, int n) {
    RingUse use;
    if (n <= 0) return use;
    if (counter < 1) counter = 1;
    if (counter < n) {
        use.slots[use.count++] = counter - 1;
        counter += 1;
    }
    if (counter == n) {
        use.slots[use.count++] = n - 1;
        counter = 1;
    }
    return use;
}

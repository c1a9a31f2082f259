// random.h: the runtime's linear congruential generator, which fixes every cut and first layout.
#pragma once

#include <cstdint>

struct Random {
    uint32_t state = 1;
};

inline void srand(Random& r, uint32_t seed) { r.state = seed; }

// state × 214013 + 2531011 modulo 2^32; the result is bits 16 … 30.
inline int32_t rand(Random& r)
{
    r.state = r.state * 214013u + 2531011u;
    return static_cast<int32_t>((r.state >> 16) & 0x7FFF);
}

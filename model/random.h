// random.h: the runtime's linear congruential generator, which fixes every cut and first layout.
#pragma once

#include <cstddef>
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

// The next count draws into out, exactly as count calls of rand would give
// them, the generator left where those calls would leave it. Eight
// generators, each jumping eight draws at a time, run side by side: one
// chain of multiplications would leave the processor waiting on each.
inline void randFill(Random& r, int32_t* out, size_t count)
{
    constexpr uint32_t a = 214013u, c = 2531011u;
    // Eight steps in one: a^8, and c × (a^7 + … + a + 1).
    constexpr uint32_t a8 = [] {
        uint32_t m = 1;
        for (int i = 0; i < 8; ++i)
            m *= a;
        return m;
    }();
    constexpr uint32_t c8 = [] {
        uint32_t sum = 0, m = 1;
        for (int i = 0; i < 8; ++i) {
            sum += c * m;
            m *= a;
        }
        return sum;
    }();
    size_t i = 0;
    if (count >= 16) {
        uint32_t lanes[8];
        uint32_t state = r.state;
        for (uint32_t& lane : lanes)
            lane = state = state * a + c;
        for (; i + 8 <= count; i += 8) {
            r.state = lanes[7];
            for (size_t k = 0; k < 8; ++k) {
                out[i + k] = static_cast<int32_t>((lanes[k] >> 16) & 0x7FFF);
                lanes[k] = lanes[k] * a8 + c8;
            }
        }
    }
    for (; i < count; ++i)
        out[i] = rand(r);
}

// testSeed.h: the seed of a randomised test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

// TILVERN_TEST_SEED when set, else a fresh one. Printed either way, so that
// a failure can be run again.
inline uint32_t testSeed()
{
    uint32_t seed = std::random_device{}();
    if (const char* s = std::getenv("TILVERN_TEST_SEED"); s && *s)
        seed = static_cast<uint32_t>(std::strtoul(s, nullptr, 0));
    std::printf("seed %u (run again with TILVERN_TEST_SEED=%u)\n", seed, seed);
    return seed;
}

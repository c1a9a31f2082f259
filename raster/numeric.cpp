// numeric.cpp: the raised-cosine table shared by the ring gradient.
#include "raster/numeric.h"

#include <cmath>
#include <numbers>

const std::array<double, 512>& cosineRamp()
{
    static const std::array<double, 512> ramp = [] {
        std::array<double, 512> r{};
        for (int i = 0; i < 512; ++i)
            r[static_cast<size_t>(i)] = 1.0 - (std::cos(i * std::numbers::pi * 0.00390625) + 1.0) * 0.5;
        return r;
    }();
    return ramp;
}

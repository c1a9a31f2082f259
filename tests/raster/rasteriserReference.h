// rasteriserReference.h: the rasteriser's earlier, slower implementation, kept unchanged so tests can hold the current one to the same bytes.
#pragma once

#include "raster/path.h"
#include "raster/rasteriser.h"

#include <cstdint>
#include <vector>

// The span list that rasterisePath produced for these arguments before its
// speed work, byte for byte; empty where it returned 0. Shares no storage
// with rasterisePath.
std::vector<uint8_t> referenceRasterise(const PathElement* path, int count, uint32_t colourA, uint32_t colourB,
                                        bool withOutline);

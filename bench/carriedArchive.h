// carriedArchive.h: the resource archive the build carries in the program, for the benchmarks.
#pragma once

#include "resources/archive.h"

// Read once; a benchmark program without it ends with a message.
const ResourceArchive& carriedArchive();

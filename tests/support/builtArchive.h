// builtArchive.h: the resource archive the build made, read back as the program reads it.
#pragma once

#include "resources/archive.h"

// The archive at TILVERN_TEST_ARCHIVE, read once. Throws when it cannot be
// read or parsed, so that every test that needs it fails rather than
// passing on an empty archive.
const ResourceArchive& builtArchive();

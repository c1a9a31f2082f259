// commands.h: the developer tool's subcommands; each returns the process exit code.
#pragma once

#include "model/puzzleSpec.h"

#include <cstdint>
#include <optional>

// Each takes the arguments after the subcommand's name. Bad arguments throw
// UsageError (args.h); main prints the subcommand's usage line and exits 2.
int runRand(int argc, char** argv);
int runCut(int argc, char** argv);
int runScatter(int argc, char** argv);
int runKnob(int argc, char** argv);
int runRaster(int argc, char** argv);
int runHit(int argc, char** argv);
int runMasks(int argc, char** argv);
int runInfo(int argc, char** argv);
// Picture files: exit 1 with a one-line message when the work fails.
int runConvert(int argc, char** argv);
int runResample(int argc, char** argv);
int runRings(int argc, char** argv);
// A puzzle file's (or a program's) picture within SIZE × SIZE as a PNG file,
// for file managers.
int runThumbnail(int argc, char** argv);
// The board rendered without a window: exit 1 with a message when it cannot be.
int runRender(int argc, char** argv);
int runSaveName(int argc, char** argv);
int runSaveInfo(int argc, char** argv);

// The puzzle that the tool's own resources carry.
struct EmbeddedPuzzle {
    PuzzleSpec spec;
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
};
std::optional<EmbeddedPuzzle> tryEmbeddedPuzzle();
// Fails with a message on standard error and exit status 1 when the tool's
// resources are missing or damaged.
EmbeddedPuzzle embeddedPuzzle();

// includeGraph.h: the source folders' layers, and the includes of a source tree that break them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Every quoted include of the tree's .h and .cpp files that runs from a lower
// layer's folder to a higher one's or into a folder of no layer, and every
// two folders that include each other; one line each, empty when the tree
// keeps its layers.
std::vector<std::string> layerProblems(const std::filesystem::path& root);

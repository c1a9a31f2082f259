// includeGraphTest.cpp: the layer check over small trees that break the layers or keep them.
#include "tests/layers/includeGraph.h"

#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Writes small source trees into scratch folders, runs layerProblems over each and compares the
// whole list of lines it returns with the expected one. A table row is a complete tree, and top
// folders it leaves out are skipped by the check. Text and order must both match: first the
// problems of single includes, by top folder and file name, then the pairs of folders that include
// each other.
struct File {
    const char* path;
    const char* text;
};

struct Case {
    const char* name;
    std::vector<File> files;
    std::vector<std::string> problems;
};

TEST(IncludeGraph, NamesTheIncludesThatBreakTheLayers)
{
    // The included files need not exist, as the check judges folders by name and opens just the
    // files it walks. platform/common/fonts.cpp takes rank 1 and platform/qt/backend.h rank 7 from
    // their own entries, so that include is a problem; tests/shell and tests/support both fall
    // under tests, rank 10, so the pair alone is reported.
    const Case cases[] = {
        {"downwards and within a folder",
         {{"render/view.cpp", "#include \"render/view.h\"\n#include \"model/puzzle.h\"\n#include <vector>\n"},
          {"render/view.h", "  #  include \"raster/rect.h\" // indented\n"},
          {"model/puzzle.h", "#include \"raster/rect.h\"\n"}},
         {}},
        {"the two sides of the platform share its rules",
         {{"platform/qt/a.cpp", "#include \"platform/common/common.h\"\n"},
          {"platform/headless/b.cpp", "#include \"platform/common/common.h\"\n"},
          {"platform/common/common.h", "#include \"platform/platform.h\"\n"}},
         {}},
        {"a record that reaches up into the play",
         {{"model/puzzle.cpp", "#include \"play/game.h\"\n"}},
         {"model/puzzle.cpp includes play/game.h of a higher layer"}},
        {"a longer folder of the table wins over its parent",
         {{"platform/common/fonts.cpp", "#include \"platform/qt/backend.h\"\n"}},
         {"platform/common/fonts.cpp includes platform/qt/backend.h of a higher layer"}},
        {"a bare name is the includer's neighbour",
         {{"raster/rect.cpp", "#include \"rect.h\"\n"}, {"shell/a.cpp", "#include \"x/y.h\"\n"}},
         {"shell/a.cpp includes x/y.h, whose folder is in no layer"}},
        {"two folders of one layer that include each other",
         {{"tests/shell/harness.cpp", "#include \"tests/support/files.h\"\n"},
          {"tests/support/files.cpp", "#include \"tests/shell/harness.h\"\n"}},
         {"tests/shell and tests/support include each other: tests/shell/harness.cpp includes "
          "tests/support/files.h, tests/support/files.cpp includes tests/shell/harness.h"}},
        {"an upward include that closes a loop is named twice",
         {{"model/game.h", "#include \"render/boardView.h\"\n"},
          {"render/boardView.h", "#include \"model/puzzle.h\"\n"}},
         {"model/game.h includes render/boardView.h of a higher layer",
          "model and render include each other: model/game.h includes render/boardView.h, "
          "render/boardView.h includes model/puzzle.h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder tree("tilvern-layers");
        for (const File& f : c.files) {
            const std::filesystem::path path = tree.path / f.path;
            std::filesystem::create_directories(path.parent_path());
            // The unnamed stream closes at the end of this statement, so the text is written out
            // before the check reads it.
            std::ofstream(path) << f.text;
        }
        EXPECT_EQ(layerProblems(tree.path), c.problems);
    }
}

} // namespace

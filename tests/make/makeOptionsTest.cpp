// makeOptionsTest.cpp: tilvern-make's command line, its grid choice and the description it builds.
#include "tools/make/makePuzzle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// Checks the maker's decisions by direct calls, without starting the program: words are parsed
// into options or a refusal, a piece count becomes a grid, and options, grid and seed become the
// puzzle's description. Two smaller rules follow, where the puzzle program is looked for and
// whether a picture fits in memory. The tests share no state; most walk a table of rows and put
// the row into the trace, so a failure tells which input caused it.
TEST(MakeOptions, AcceptedCommandLines)
{
    struct Case {
        const char* name;
        Words arguments;
        MakeOptions expected;
    };
    // Starts from the picture and output that nearly every row gives, then applies the row's own
    // change. All other fields keep their defaults, so each row also checks that its option leaves
    // the rest alone. The parameter is auto because every lambda passed in has a type of its own.
    const auto options = [](auto change) {
        MakeOptions o;
        o.picture = "p.jpg";
        o.output = "out";
        change(o);
        return o;
    };
    const Case cases[] = {
        {"defaults", {"p.jpg", "-o", "out"}, options([](MakeOptions&) {})},
        {"output first, long form", {"--output", "out", "p.jpg"}, options([](MakeOptions&) {})},
        {"equals form", {"p.jpg", "--output=out", "--pieces=300"}, options([](MakeOptions& o) { o.pieces = 300; })},
        {"pieces", {"p.jpg", "-o", "out", "--pieces", "32767"}, options([](MakeOptions& o) { o.pieces = 32767; })},
        {"grid", {"p.jpg", "-o", "out", "--grid", "40x25"}, options([](MakeOptions& o) { o.grid = Grid{40, 25}; })},
        {"grid with a capital X", {"p.jpg", "-o", "out", "--grid", "3X2"}, options([](MakeOptions& o) { o.grid = Grid{3, 2}; })},
        {"largest grid", {"p.jpg", "-o", "out", "--grid", "32767x1"}, options([](MakeOptions& o) { o.grid = Grid{32767, 1}; })},
        {"hexadecimal seed", {"p.jpg", "-o", "out", "--seed", "0x4FCF3D22"},
         options([](MakeOptions& o) { o.seed = 0x4FCF3D22u; })},
        {"largest seed", {"p.jpg", "-o", "out", "--seed", "4294967295"}, options([](MakeOptions& o) { o.seed = 0xFFFFFFFFu; })},
        {"seed zero", {"p.jpg", "-o", "out", "--seed", "0"}, options([](MakeOptions& o) { o.seed = 0u; })},
        {"switches",
         {"--random-scatter", "--no-extend", "--no-original", "p.jpg", "-o", "out"},
         options([](MakeOptions& o) {
             // These three differ in their defaults: scattering is off until asked for, while the
             // other two are on and their switches clear them.
             o.randomScatter = true;
             o.extendBoard = false;
             o.allowOriginalPicture = false;
         })},
        {"time limit", {"p.jpg", "-o", "out", "--time-limit", "359999"},
         options([](MakeOptions& o) { o.timeLimitSeconds = 359999u; })},
        {"program", {"p.jpg", "-o", "out", "--program", "bin/tilvern"},
         options([](MakeOptions& o) { o.program = "bin/tilvern"; })},
        {"a picture named like a dash", {"-", "-o", "out"}, options([](MakeOptions& o) { o.picture = "-"; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedOptions p = parseMakeOptions(c.arguments);
        // Stops the test here, since the options mean little after a refusal. The streamed text is
        // evaluated just when the assertion fails, which is when refusal holds a value to
        // dereference.
        ASSERT_FALSE(p.refusal) << p.refusal->line;
        // The fields are compared one by one, so that a failure names the field that differs.
        const MakeOptions& o = p.options;
        const MakeOptions& e = c.expected;
        EXPECT_EQ(o.picture, e.picture);
        EXPECT_EQ(o.output, e.output);
        EXPECT_EQ(o.program, e.program);
        EXPECT_EQ(o.pieces, e.pieces);
        EXPECT_EQ(o.grid, e.grid);
        EXPECT_EQ(o.seed, e.seed);
        EXPECT_EQ(o.randomScatter, e.randomScatter);
        EXPECT_EQ(o.extendBoard, e.extendBoard);
        EXPECT_EQ(o.allowOriginalPicture, e.allowOriginalPicture);
        EXPECT_EQ(o.timeLimitSeconds, e.timeLimitSeconds);
        EXPECT_FALSE(o.help);
    }
}

// A request for help or the version wins over bad values before it and over a missing picture or
// output: "--pieces 0 -h" is no refusal. Of the two requests the first one given counts, as the
// last row expects.
TEST(MakeOptions, HelpAndVersionNeedNothingElse)
{
    struct Case {
        Words arguments;
        bool help, version;
    };
    const Case cases[] = {{{"--help"}, true, false},
                          {{"-h"}, true, false},
                          {{"--pieces", "0", "-h"}, true, false},
                          {{"--version"}, false, true},
                          {{"p.jpg", "--grid", "0x0", "--version"}, false, true},
                          {{"--version", "--help"}, false, true}};
    for (const Case& c : cases) {
        // The rows have no names, so the last word serves; every row needs at least one.
        SCOPED_TRACE(c.arguments.back());
        const ParsedOptions p = parseMakeOptions(c.arguments);
        EXPECT_FALSE(p.refusal);
        EXPECT_EQ(p.options.help, c.help);
        EXPECT_EQ(p.options.version, c.version);
    }
}

TEST(MakeOptions, RefusedCommandLines)
{
    struct Case {
        const char* name;
        Words arguments;
        MakeError error;
        // A part of the refusal's line, enough to tell its reason from the others.
        const char* says;
    };
    // A malformed or senseless value is badOptions; a readable count above 32767 is tooManyPieces.
    // A count too long for 64 bits falls under the first. The grid of huge factors guards the
    // multiplication: 4294967296 x 4294967296 is 2^64, which wraps to 0 in 64 bits and would pass
    // as a small grid. The longest time limit is 99 x 3600 + 59 x 60 + 59 = 359999 seconds.
    const Case cases[] = {
        {"nothing", {}, MakeError::badOptions, "no picture given"},
        {"no output", {"p.jpg"}, MakeError::badOptions, "-o OUT"},
        {"two pictures", {"a.jpg", "b.jpg", "-o", "out"}, MakeError::badOptions, "one picture at a time"},
        {"unknown option", {"p.jpg", "-o", "out", "--colour"}, MakeError::badOptions, "unknown option --colour"},
        {"value missing at the end", {"p.jpg", "-o"}, MakeError::badOptions, "-o needs a value"},
        {"empty output", {"p.jpg", "--output="}, MakeError::badOptions, "needs a file name"},
        {"output twice", {"p.jpg", "-o", "a", "--output", "b"}, MakeError::badOptions, "given twice"},
        {"flag with a value", {"p.jpg", "-o", "out", "--no-extend=1"}, MakeError::badOptions, "takes no value"},
        {"pieces zero", {"p.jpg", "-o", "out", "--pieces", "0"}, MakeError::badOptions, "--pieces must be"},
        {"pieces negative", {"p.jpg", "-o", "out", "--pieces", "-5"}, MakeError::badOptions, "--pieces must be"},
        {"pieces not a number", {"p.jpg", "-o", "out", "--pieces", "many"}, MakeError::badOptions, "\"many\""},
        {"pieces with a tail", {"p.jpg", "-o", "out", "--pieces", "100k"}, MakeError::badOptions, "--pieces must be"},
        {"pieces beyond the saved game", {"p.jpg", "-o", "out", "--pieces", "32768"}, MakeError::tooManyPieces, "32767"},
        {"pieces beyond 64 bits", {"p.jpg", "-o", "out", "--pieces", "99999999999999999999999"}, MakeError::badOptions,
         "--pieces must be"},
        {"grid without rows", {"p.jpg", "-o", "out", "--grid", "40"}, MakeError::badOptions, "COLUMNSxROWS"},
        {"grid of zero columns", {"p.jpg", "-o", "out", "--grid", "0x5"}, MakeError::badOptions, "COLUMNSxROWS"},
        {"grid with a comma", {"p.jpg", "-o", "out", "--grid", "40,25"}, MakeError::badOptions, "COLUMNSxROWS"},
        {"grid beyond the saved game", {"p.jpg", "-o", "out", "--grid", "200x200"}, MakeError::tooManyPieces,
         "40000 pieces, more than the 32767"},
        {"grid of huge factors", {"p.jpg", "-o", "out", "--grid", "4294967296x4294967296"}, MakeError::tooManyPieces,
         "more pieces than the 32767"},
        {"pieces and grid", {"p.jpg", "-o", "out", "--pieces", "100", "--grid", "10x10"}, MakeError::badOptions,
         "either --pieces or --grid"},
        {"seed beyond 32 bits", {"p.jpg", "-o", "out", "--seed", "0x100000000"}, MakeError::badOptions, "--seed must be"},
        {"seed negative", {"p.jpg", "-o", "out", "--seed", "-1"}, MakeError::badOptions, "--seed must be"},
        {"time limit zero", {"p.jpg", "-o", "out", "--time-limit", "0"}, MakeError::badOptions, "--time-limit must be"},
        {"time limit beyond 99:59:59", {"p.jpg", "-o", "out", "--time-limit", "360000"}, MakeError::badOptions, "359999"},
        {"time limit in minutes", {"p.jpg", "-o", "out", "--time-limit", "30m"}, MakeError::badOptions,
         "--time-limit must be"},
        {"empty program", {"p.jpg", "-o", "out", "--program="}, MakeError::badOptions, "--program needs a file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedOptions p = parseMakeOptions(c.arguments);
        // Guards the dereferences below, which need a refusal to be there.
        ASSERT_TRUE(p.refusal);
        EXPECT_EQ(p.refusal->error, c.error);
        EXPECT_NE(p.refusal->line.find(c.says), std::string::npos) << p.refusal->line;
        // The line carries no newline of its own; the program's refusals are tested to be exactly
        // one line.
        EXPECT_EQ(p.refusal->line.find('\n'), std::string::npos);
    }
}

TEST(MakeGrid, ForPicturesAndPieceCounts)
{
    struct Case {
        int32_t width, height, pieces;
        Grid grid;
    };
    // The piece count is a wish that the grid may overshoot for squarer cells, as 42 x 24 = 1008
    // does for 1000. The limit of 32767 is firm: 182 x 182 would be 33124, so the square picture
    // gets 181 x 181.
    const Case cases[] = {
        {1920, 1200, 1000, {40, 25}}, // square cells of 48 pixels, exactly 1000 pieces
        {1920, 1200, 1440, {48, 30}}, // the carried puzzle's grid
        {1200, 1920, 1000, {25, 40}}, // the same picture upright
        {1920, 1080, 1000, {42, 24}}, // 1008 pieces of 45.7 x 45
        {1000, 1000, 1, {1, 1}},
        {1000, 1000, 100, {10, 10}},
        {1920, 1200, 2, {2, 1}},     // 960 x 1200 beats one piece of 1920 x 1200
        {800, 8000, 10, {1, 10}},    // a tall strip: one column of square cells
        {8000, 800, 10, {10, 1}},    // and lying down
        {100, 100, 32767, {181, 181}}, // 32761, the nearest square grid within the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + std::to_string(c.pieces));
        const Grid g = gridForPieces(c.width, c.height, c.pieces);
        EXPECT_EQ(g.columns, c.grid.columns);
        EXPECT_EQ(g.rows, c.grid.rows);
    }
}

TEST(MakeGrid, StaysWithinTheSavedGameAtTheExtremes)
{
    // Lopsided pictures and counts at the limit, where rounding could give a side of zero or push
    // the product over. Just the bounds are checked, as the best grid is a matter of the table
    // above.
    for (const int32_t w : {1, 7, 16383})
        for (const int32_t h : {1, 9, 16383})
            for (const int32_t n : {1, 2, 999, 32766, 32767}) {
                SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", " + std::to_string(n));
                const Grid g = gridForPieces(w, h, n);
                EXPECT_GE(g.columns, 1);
                EXPECT_GE(g.rows, 1);
                // Widened before the multiplication, so that an oversized grid cannot overflow 32
                // bits and slip under the limit.
                EXPECT_LE(int64_t{g.columns} * g.rows, maxPieces);
            }
}

TEST(MakeSpec, FromOptions)
{
    MakeOptions o;
    // Grid and seed are passed in beside the options, which name neither here. With no time limit
    // given, the description gets 1800 seconds and a hidden status bar.
    PuzzleSpec s = specForOptions(o, {40, 25}, 0x12345678u);
    EXPECT_EQ(s.specSize, 32u);
    EXPECT_EQ(s.columns, 40);
    EXPECT_EQ(s.rows, 25);
    EXPECT_EQ(s.showStatusBar, 0u);
    EXPECT_EQ(s.timeLimitSeconds, 1800u);
    EXPECT_EQ(s.randomScatter, 0u);
    EXPECT_EQ(s.extendBoard, 1u);
    EXPECT_EQ(s.allowOriginalPicture, 1u);
    EXPECT_EQ(s.seed, 0x12345678u);

    // Turns each default around. Nothing here asks for the status bar: giving a time limit is what
    // shows it.
    o.timeLimitSeconds = 600;
    o.randomScatter = true;
    o.extendBoard = false;
    o.allowOriginalPicture = false;
    s = specForOptions(o, {3, 2}, 0);
    EXPECT_EQ(s.showStatusBar, 1u);
    EXPECT_EQ(s.timeLimitSeconds, 600u);
    EXPECT_EQ(s.randomScatter, 1u);
    EXPECT_EQ(s.extendBoard, 0u);
    EXPECT_EQ(s.allowOriginalPicture, 0u);
}

TEST(MakeProgram, WhereItIsLookedFor)
{
    struct Case {
        const char* self;
        Words candidates;
    };
    // The program's own folder comes first, then the bin folder beside it. For a maker already in
    // bin the two are the same path, which is listed once.
    const Case cases[] = {
        {"/opt/t/bin/tilvern-make", {"/opt/t/bin/tilvern"}},
        {"/opt/t/libexec/tilvern-make", {"/opt/t/libexec/tilvern", "/opt/t/bin/tilvern"}},
        {"/usr/games/tilvern-make", {"/usr/games/tilvern", "/usr/bin/tilvern"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.self);
        EXPECT_EQ(programCandidates(c.self), c.candidates);
    }
}

TEST(MakeMemory, PictureAndItsZoomedCopyWithinFourFifths)
{
    struct Case {
        const char* name;
        uint64_t pictureBytes, physical, pageFile;
        bool fits;
    };
    // Held in 64 bits, so that 4096 * mib, which is 2^32, does not wrap to 0.
    constexpr uint64_t mib = 1u << 20;
    // Two copies of the picture must stay below four fifths of the larger memory figure: 2 x 399 =
    // 798 MiB passes against 800, 2 x 400 = 800 does not. In the page file's row the 1000 MiB
    // count, not the 10. When both figures are 0, the picture is let through.
    const Case cases[] = {
        {"carried picture, 4 GiB free", 6912000, 4096 * mib, 4096 * mib, true},
        {"just below two fifths", 399 * mib, 1000 * mib, 0, true},
        {"exactly two fifths", 400 * mib, 1000 * mib, 0, false},
        {"the page file counts when larger", 399 * mib, 10 * mib, 1000 * mib, true},
        {"unknown memory refuses nothing", 800 * mib, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pictureFitsMemory(c.pictureBytes, c.physical, c.pageFile), c.fits);
    }
}

} // namespace

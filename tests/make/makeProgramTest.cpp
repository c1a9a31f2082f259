// makeProgramTest.cpp: tilvern-make run as a user runs it, the puzzles it writes, and the installed files.
#include "tests/model/jpegFixture.h"

#include "model/puzzleFile.h"
#include "model/puzzleSpec.h"
#include "resources/archive.h"
#include "tools/make/makePuzzle.h"

#include <gtest/gtest.h>
#include <projectVersion.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the built tilvern-make as a child process on small pictures and reads back its exit status,
// its two output streams and the files it wrote. The paths come from macros set by the build, so
// the programs must be built before the tests run. run starts any program and make starts the
// maker; the results are then opened with the project's own puzzle file and archive readers. Tests
// that write files do so in a ScratchFolder of their own. One test calls makePuzzle directly to
// control the drawn seed, and the last one installs the build into a temporary prefix and checks
// what arrives.
const std::string binDir = TILVERN_BIN_DIR;
const std::string makeProgram = binDir + "/tilvern-make";
// The developer tool carries the same archive as tilvern, so it stands in
// for the puzzle program wherever one is copied.
const std::string toolProgram = binDir + "/tilvern-tool";
const std::string carriedPicture = std::string(TILVERN_SOURCE_DIR) + "/resources/evening-glow-1920x1200.jpg";
// These two are 24 x 15 and 30 x 20 pixels, sizes that the puzzle file test expects back.
const std::string pngPicture = std::string(TILVERN_SOURCE_DIR) + "/fuzz/corpus/png/evening-glow-24x15.png";
const std::string bmpPicture = std::string(TILVERN_SOURCE_DIR) + "/fuzz/corpus/picture/evening-glow-30x20.bmp";

// Makes one shell word of any text, since popen hands the command to a shell. Nothing is special
// inside single quotes but the quote itself, which closes the word, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Outcome {
    // Stays -1 when the pipe cannot be opened, so a run that did not happen is not taken for
    // success.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program with its arguments, keeping standard output and standard
// error apart.
Outcome run(const std::string& program, const std::vector<std::string>& arguments)
{
    // popen gives one pipe, which carries standard output; standard error goes to a file. It has a
    // folder of its own, so that it does not turn up among the files a test lists in its scratch
    // folder.
    ScratchFolder errors;
    const std::string errPath = errors.file("stderr");
    std::string command = quoted(program);
    // Appended piece by piece: GCC 12 at -O3 misreads " " + string as an
    // overlapping copy.
    for (const std::string& a : arguments) {
        command += ' ';
        command += quoted(a);
    }
    command += " 2>";
    command += quoted(errPath);
    Outcome r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    char buffer[4096];
    size_t n;
    // Reads to the end before pclose, because closing early would lose output and could end the
    // child on a broken pipe. The explicit length keeps a short last block and any zero bytes.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.out.append(buffer, n);
    const int status = pclose(pipe);
    // pclose returns a wait status, not the exit code: the code has to be taken out of it, and it
    // is there just for a normal exit. Any other end gives -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after pclose has waited for the command, when standard error is complete.
    const std::vector<uint8_t> err = readBytes(errPath);
    r.err.assign(err.begin(), err.end());
    return r;
}

Outcome make(const std::vector<std::string>& arguments) { return run(makeProgram, arguments); }

// The file helpers work in uint8_t while the archive and puzzle readers take std::byte. Both sides
// of a comparison go through here to have the same type.
std::vector<std::byte> asBytes(const std::vector<uint8_t>& v)
{
    std::vector<std::byte> out(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        out[i] = static_cast<std::byte>(v[i]);
    return out;
}

// The entry with id 1 in the neutral language, which is where the maker puts its picture and
// description. Callers dereference the result at once, so the archive has to hold that entry.
const ResourceEntry* entry(const ResourceArchive& a, ResourceType type)
{
    return findResource(a, type, 1, neutralLanguage);
}

// The default size, 64 x 48, is what the refusal rows count on: 9 x 6 pieces of it are too small,
// 2 x 2 are not.
std::vector<uint8_t> smallJpeg(int width = 64, int height = 48, bool grey = false)
{
    JpegMaking m;
    m.width = width;
    m.height = height;
    m.grey = grey;
    return makeJpeg(m);
}

// Where the entropy-coded data begins: behind the start-of-scan segment.
size_t entropyStart(const std::vector<uint8_t>& jpeg)
{
    // Starts behind the two-byte start-of-image marker and looks for 0xFF 0xDA. The two bytes
    // after that marker are the segment's length, high byte first, which counts itself but not the
    // marker. With the marker at 600 and a length of 12, the data begins at 614.
    for (size_t i = 2; i + 3 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            return i + 2 + (size_t{jpeg[i + 2]} << 8 | jpeg[i + 3]);
    // Without a scan the result is the file's end, which the caller's check on the remaining
    // length turns into a failure.
    return jpeg.size();
}

// The seed the maker printed: the eight hexadecimal digits behind the seven characters of "seed
// 0x". A missing line gives 0, which is also a possible seed, so tests check the exit status too.
uint32_t seedLine(const std::string& out)
{
    const size_t at = out.find("seed 0x");
    return at == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(out.substr(at + 7, 8), nullptr, 16));
}

// Each row is one way to be refused. They share one scratch folder and one output path, so a row
// that wrote something would show at once in its own check or in the folder's listing at the end.
TEST(MakeProgram, RefusalsExitTwoWithOneLineAndWriteNothing)
{
    ScratchFolder f;
    const std::vector<uint8_t> good = smallJpeg();
    writeBytes(f.file("good.jpg"), good);
    writeBytes(f.file("text.jpg"), {'h', 'e', 'l', 'l', 'o', '\n'});
    // Both damages fall inside the entropy-coded data, so the header (and
    // with it the picture's size) still reads well.
    const size_t scan = entropyStart(good);
    // Makes sure that a scan was found and that enough coded data follows it for both kinds of
    // damage.
    ASSERT_LT(scan + 64, good.size());
    // Keeps the header and the first half of the coded data: with the scan at 600 in a file of
    // 1000 bytes, 800 remain.
    writeBytes(f.file("truncated.jpg"),
               std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(scan + (good.size() - scan) / 2)));
    // Stuffed 0xFF bytes read as runs of one bits, which no Huffman code of
    // the encoder's tables is.
    std::vector<uint8_t> corrupt = good;
    // In coded data 0xFF 0x00 is a plain byte and no marker, so the decoder reads on instead of
    // stopping. The bound leaves the last two bytes alone, where the end-of-image marker stands.
    for (size_t i = scan + 8; i + 3 < corrupt.size(); i += 2) {
        corrupt[i] = 0xFF;
        corrupt[i + 1] = 0x00;
    }
    writeBytes(f.file("corrupt.jpg"), corrupt);
    const std::vector<uint8_t> png = readBytes(pngPicture);
    writeBytes(f.file("truncated.png"), std::vector<uint8_t>(png.begin(), png.begin() + static_cast<ptrdiff_t>(png.size() / 2)));
    // One pixel beyond the longest side allowed, 16383.
    writeBytes(f.file("wide.jpg"), smallJpeg(16384, 8));
    // One pixel short of the smallest piece, 8 x 8, in both directions.
    writeBytes(f.file("tiny.jpg"), smallJpeg(7, 7));
    // The header is all that is read before the refusal.
    writeBytes(f.file("huge.jpg"), withFrameSize(smallJpeg(), 12000, 9000));
    writeBytes(f.file("notaprogram"), std::vector<uint8_t>(4096, 0x7F));
    // Serves twice, as a picture that is no file and as an output that cannot be replaced.
    fs::create_directory(f.path / "folder");
    const std::string out = f.file("out");
    const std::string tool = "--program=" + toolProgram;

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* says;
    };
    // Every row but the one about its own fault is otherwise in order, so the message can be
    // traced to that fault. For the 9 x 6 grid, 64 / 9 is 7.1 and 48 / 6 is 8.0: one side below 8
    // pixels is enough. The output ending in .tilvern needs no program, so that row names none.
    const Case cases[] = {
        {"no such picture", {f.file("none.jpg"), "-o", out, tool}, "no picture"},
        {"a folder as the picture", {f.file("folder"), "-o", out, tool}, "is not a file"},
        {"not a picture", {f.file("text.jpg"), "-o", out, tool}, "is not a picture tilvern-make reads"},
        {"truncated JPEG", {f.file("truncated.jpg"), "-o", out, tool, "--grid", "2x2"}, "does not decode"},
        {"corrupt JPEG", {f.file("corrupt.jpg"), "-o", out, tool, "--grid", "2x2"}, "does not decode"},
        {"truncated PNG", {f.file("truncated.png"), "-o", out, tool, "--grid", "2x1"}, "does not decode"},
        {"puzzle file named with a leading space", {f.file("good.jpg"), "-o", f.file(" spaced.tilvern"), "--grid", "2x2"},
         "cannot be a puzzle's name"},
        {"a side beyond 16383", {f.file("wide.jpg"), "-o", out, tool, "--grid", "2x1"}, "16383"},
        {"more than 100 megapixels", {f.file("huge.jpg"), "-o", out, tool, "--grid", "2x2"}, "100 megapixels"},
        {"too small for the grid", {f.file("good.jpg"), "-o", out, tool, "--grid", "9x6"}, "cells of 7.1 x 8.0 pixels"},
        {"too small for the default 1000 pieces", {f.file("good.jpg"), "-o", out, tool}, "too small for"},
        {"too small for one piece", {f.file("tiny.jpg"), "-o", out, tool, "--pieces", "1"}, "at least 8 x 8"},
        {"more than 32767 pieces", {f.file("good.jpg"), "-o", out, tool, "--grid", "200x200"}, "32767"},
        {"more than 32767 asked for", {f.file("good.jpg"), "-o", out, tool, "--pieces", "40000"}, "32767"},
        {"bad option value", {f.file("good.jpg"), "-o", out, tool, "--seed", "x"}, "--seed must be"},
        {"unknown option", {f.file("good.jpg"), "-o", out, "--pices", "10"}, "unknown option --pices"},
        {"missing program", {f.file("good.jpg"), "-o", out, "--grid", "2x2", "--program", f.file("none")}, "no program"},
        {"not a tilvern program", {f.file("good.jpg"), "-o", out, "--grid", "2x2", "--program", f.file("notaprogram")},
         "not a tilvern program"},
        {"output in a missing folder", {f.file("good.jpg"), "-o", f.file("none/out"), tool, "--grid", "2x2"},
         "cannot write"},
        {"output is a folder", {f.file("good.jpg"), "-o", f.file("folder"), tool, "--grid", "2x2"}, "cannot write"},
        {"output is the picture", {f.file("good.jpg"), "-o", f.file("good.jpg"), tool, "--grid", "2x2"},
         "is the picture itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = make(c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        // rfind from position 0 can match just at the start, so this asks whether the line begins
        // with the program's name.
        EXPECT_EQ(r.err.rfind("tilvern-make: ", 0), 0u) << r.err;
        // The first newline has to be the last character. The text is not empty here, so size() -
        // 1 does not wrap.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err; // one line
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
    // Nothing was left behind either: the refused pictures are as they were,
    // and no half-written output sits in the folder.
    EXPECT_EQ(readBytes(f.file("good.jpg")), good);
    // Lists the inputs and nothing else. This also covers the rows that name another output than
    // out, such as the one with the leading space.
    EXPECT_EQ(f.names(), (std::vector<std::string>{"corrupt.jpg", "folder", "good.jpg", "huge.jpg", "notaprogram", "text.jpg",
                                                   "tiny.jpg", "truncated.jpg", "truncated.png", "wide.jpg"}));
}

// A puzzle file holds the picture, the description and the name; a colour
// JPEG goes in as it was, anything else as a colour JPEG of its size.
TEST(MakeProgram, WritesAPuzzleFileOfAnyPictureItReads)
{
    ScratchFolder f;
    writeBytes(f.file("good.jpg"), smallJpeg());
    writeBytes(f.file("grey.jpg"), smallJpeg(64, 48, true));
    // Set up by hand, because smallJpeg has no choice for CMYK.
    JpegMaking cmyk;
    cmyk.width = 64;
    cmyk.height = 48;
    cmyk.cmyk = true;
    writeBytes(f.file("cmyk.jpg"), makeJpeg(cmyk));
    struct Case {
        const char* name;
        std::string picture;
        int width, height;
        // Whether the stored picture is the source file byte for byte.
        bool kept;
    };
    const Case cases[] = {
        {"colour JPEG", f.file("good.jpg"), 64, 48, true},
        {"greyscale JPEG", f.file("grey.jpg"), 64, 48, false},
        {"CMYK JPEG", f.file("cmyk.jpg"), 64, 48, false},
        {"PNG", pngPicture, 24, 15, false},
        {"BMP", bmpPicture, 30, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The puzzle's name is the file name without its ending. The accented letter shows that it
        // comes through the shell, the command line and the file unchanged. Each row writes over
        // the file of the row before.
        const std::string out = f.file("Évening glow.tilvern");
        const Outcome r = make({c.picture, "-o", out, "--grid", "2x1", "--seed", "7"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<uint8_t> bytes = readBytes(out);
        const PuzzleFile file = readPuzzleFile(asBytes(bytes));
        ASSERT_EQ(file.error, PuzzleFileError::none);
        EXPECT_EQ(file.name, "Évening glow");
        EXPECT_EQ(file.carried.spec.columns, 2);
        EXPECT_EQ(file.carried.spec.seed, 7u);
        EXPECT_EQ(file.carried.picture.width, c.width);
        EXPECT_EQ(file.carried.picture.height, c.height);
        // Three components even for the greyscale and CMYK sources, which shows that they were
        // converted.
        EXPECT_EQ(file.carried.picture.components, 3);
        // Compared with kept in both directions: a colour JPEG must match its source, and the
        // others must differ from theirs.
        EXPECT_EQ(file.picture == asBytes(readBytes(c.picture)), c.kept);
        // No program inside: the file is the archive alone.
        EXPECT_FALSE(findArchiveOffset(asBytes(bytes)));
    }
}

TEST(MakeProgram, HelpGoesToStandardOutput)
{
    const Outcome r = make({"--help"});
    EXPECT_EQ(r.status, 0);
    // Asks for the start of the text alone, so the list of options behind it can grow without
    // breaking the test.
    EXPECT_EQ(r.out.rfind("usage: tilvern-make PICTURE -o OUT", 0), 0u);
    EXPECT_EQ(r.err, "");
}

// The GNU options of all three programs, on standard output with status 0.
// tilvern runs without a display: had it started the game, Qt would abort.
TEST(Programs, AnswerHelpAndVersion)
{
    std::vector<std::string> programs = {"tilvern-make", "tilvern-tool"};
    // tilvern is on the list just when this build installs it.
    if (TILVERN_INSTALLS_PROGRAM)
        programs.push_back("tilvern");
    for (const std::string& name : programs)
        for (const char* option : {"--help", "-h", "--version"}) {
            SCOPED_TRACE(name + " " + option);
            // env removes both display variables and sets the Qt platform to X11 for this one run,
            // leaving the test's own environment as it is. It then becomes the program, so the
            // status is the program's.
            const Outcome r = run("/usr/bin/env", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb",
                                                   binDir + "/" + name, option});
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
            // Just the first line is compared, so more may follow it. If there were no newline,
            // npos + 1 is 0 and the empty text fails the comparison.
            if (std::string(option) == "--version")
                EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), name + " " + projectVersion + "\n");
            else
                EXPECT_EQ(r.out.rfind("usage: " + name + " ", 0), 0u) << r.out;
        }
}

// Makes a puzzle with each setting turned away from its default, then compares it with the program
// it was made from: the code before the archive, and the archive entry by entry.
TEST(MakeProgram, PuzzleCarriesTheNewSpecAndPictureAndEverythingElseUnchanged)
{
    ScratchFolder f;
    const std::vector<uint8_t> jpeg = smallJpeg(640, 400);
    writeBytes(f.file("p.jpg"), jpeg);
    const std::string out = f.file("made");
    const Outcome r = make({f.file("p.jpg"), "-o", out, "--program", toolProgram, "--grid", "16x10", "--seed", "0xC0FFEE",
                        "--random-scatter", "--no-extend", "--no-original", "--time-limit", "900"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 640 / 16 and 400 / 10 both give 40 pixels. The seed is printed with eight digits, whatever
    // its size, which seedLine depends on.
    EXPECT_EQ(r.out, "picture 640 x 400\ngrid 16 x 10 (160 pieces of 40.000 x 40.000)\nseed 0x00C0FFEE\n");
    EXPECT_EQ(r.err, "");

    struct stat st{};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so those have to
    // be clear as well.
    EXPECT_EQ(st.st_mode & 07777, 0755u);

    const std::vector<std::byte> original = asBytes(readBytes(toolProgram));
    const std::vector<std::byte> made = asBytes(readBytes(out));
    const std::optional<uint64_t> originalAt = findArchiveOffset(original);
    const std::optional<uint64_t> madeAt = findArchiveOffset(made);
    ASSERT_TRUE(originalAt && madeAt);
    // The code is copied byte for byte.
    ASSERT_EQ(*madeAt, *originalAt);
    // This form of std::equal does not look at the second range's length. It is long enough, as
    // the archive was just found at the same offset in both files.
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + static_cast<ptrdiff_t>(*originalAt), made.begin()));

    const std::optional<ResourceArchive> before = readAppendedArchive(toolProgram);
    const std::optional<ResourceArchive> after = readAppendedArchive(out);
    ASSERT_TRUE(before && after);
    // Has to hold before the loop, which uses one index for both archives. Entries are matched by
    // position, so their order must be kept too.
    ASSERT_EQ(after->entries.size(), before->entries.size());
    for (size_t i = 0; i < before->entries.size(); ++i) {
        const ResourceEntry& b = before->entries[i];
        const ResourceEntry& a = after->entries[i];
        SCOPED_TRACE("entry " + std::to_string(i) + ": type " + std::to_string(b.type) + " id " + std::to_string(b.id));
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.language, b.language);
        // Two entries may change, the picture and the description with id 1. In the expected
        // description the 1 before 900 is the status bar, shown because a time limit was given;
        // the 1, 0, 0 behind it are the scatter, extension and original picture settings.
        if (b.type == static_cast<uint32_t>(ResourceType::picture) && b.id == 1)
            EXPECT_EQ(a.data, asBytes(jpeg));
        else if (b.type == static_cast<uint32_t>(ResourceType::puzzleSpec) && b.id == 1)
            EXPECT_EQ(parsePuzzleSpec(a.data),
                      (PuzzleSpec{32, 16, 10, 1, 900, 1, 0, 0, 0xC0FFEE}));
        else
            EXPECT_EQ(a.data, b.data);
    }
    // The stored description is exactly as long as its format says, with nothing behind it.
    EXPECT_EQ(entry(*after, ResourceType::puzzleSpec)->data.size(), puzzleSpecBytes);
}

TEST(MakeProgram, ToolInfoReadsTheMadePuzzleAndTheCopyRunsOnItsOwn)
{
    ScratchFolder f;
    writeBytes(f.file("p.jpg"), smallJpeg(300, 200));
    // 24 pieces of a 300 x 200 picture come out as 6 x 4, since 300 / 6 and 200 / 4 are both 50.
    const Outcome r = make({f.file("p.jpg"), "-o", f.file("made"), "--program", toolProgram, "--pieces", "24", "--seed", "7"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "picture 300 x 200\ngrid 6 x 4 (24 pieces of 50.000 x 50.000)\nseed 0x00000007\n");

    const std::string expected = "picture 300 x 200\n"
                                 "grid 6 x 4 (24 pieces of 50.000 x 50.000)\n"
                                 "board 450 x 600 (base 450 x 300)\n"
                                 "seed 0x00000007\n"
                                 "layout grid\n"
                                 "status bar hidden, time limit 1800 s\n"
                                 "original picture allowed\n";
    // The tool reads the puzzle by its path here; further down the puzzle runs itself with no path
    // and must print the same text.
    const Outcome info = run(toolProgram, {"info", f.file("made")});
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.out, expected);

    // Moved into another folder and run there, the puzzle finds its picture
    // and description in its own file.
    fs::create_directory(f.path / "elsewhere");
    fs::rename(f.path / "made", f.path / "elsewhere" / "puzzle");
    // With the source picture gone as well, the puzzle cannot be reading that instead of its own
    // copy.
    fs::remove(f.path / "p.jpg");
    const Outcome own = run(f.file("elsewhere/puzzle"), {"info"});
    EXPECT_EQ(own.status, 0);
    EXPECT_EQ(own.out, expected);
}

TEST(MakeProgram, DefaultsToAThousandSquarePiecesAndARandomSeed)
{
    ScratchFolder f;
    const Outcome r = make({carriedPicture, "-o", f.file("made"), "--program", toolProgram});
    ASSERT_EQ(r.status, 0) << r.err;
    // The expected text ends before the seed's digits, which differ from run to run.
    EXPECT_EQ(r.out.rfind("picture 1920 x 1200\ngrid 40 x 25 (1000 pieces of 48.000 x 48.000)\nseed 0x", 0), 0u) << r.out;
    const std::optional<ResourceArchive> a = readAppendedArchive(f.file("made"));
    ASSERT_TRUE(a);
    const std::optional<PuzzleSpec> spec = parsePuzzleSpec(entry(*a, ResourceType::puzzleSpec)->data);
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->seed, seedLine(r.out));
    // The drawn seed is put into the expected value, so this compares all the other fields with
    // their defaults: a grid of 40 x 25, no status bar, 1800 seconds, grid layout, extended board
    // and original picture allowed.
    EXPECT_EQ(*spec, (PuzzleSpec{32, 40, 25, 0, 1800, 0, 1, 1, spec->seed}));
}

TEST(MakeProgram, MakingFromAMadePuzzleReplacesItsArchive)
{
    ScratchFolder f;
    writeBytes(f.file("a.jpg"), smallJpeg(320, 200));
    const std::vector<uint8_t> second = smallJpeg(200, 320);
    writeBytes(f.file("b.jpg"), second);
    // The first puzzle then serves as the program for the second, so the maker meets a file whose
    // archive was already replaced once.
    ASSERT_EQ(make({f.file("a.jpg"), "-o", f.file("first"), "--program", toolProgram, "--grid", "8x5"}).status, 0);
    const Outcome r = make({f.file("b.jpg"), "-o", f.file("second"), "--program", f.file("first"), "--grid", "5x8", "--seed", "1"});
    ASSERT_EQ(r.status, 0) << r.err;

    const std::vector<std::byte> tool = asBytes(readBytes(toolProgram));
    const std::vector<std::byte> made = asBytes(readBytes(f.file("second")));
    const std::optional<ResourceArchive> toolArchive = readAppendedArchive(toolProgram);
    const std::optional<ResourceArchive> madeArchive = readAppendedArchive(f.file("second"));
    ASSERT_TRUE(toolArchive && madeArchive);
    // The code part is the tool's, followed by exactly one archive and trailer.
    EXPECT_EQ(findArchiveOffset(made), findArchiveOffset(tool));
    // The size is the sum of code, archive and trailer. An archive added behind the old one
    // instead of replacing it would make the file longer.
    EXPECT_EQ(made.size(), *findArchiveOffset(tool) + serialiseArchive(*madeArchive).size() + archiveTrailerBytes);
    EXPECT_EQ(madeArchive->entries.size(), toolArchive->entries.size());
    EXPECT_EQ(entry(*madeArchive, ResourceType::picture)->data, asBytes(second));
    EXPECT_EQ(parsePuzzleSpec(entry(*madeArchive, ResourceType::puzzleSpec)->data)->columns, 5);

    // Made in place over itself, the puzzle stays one archive long too.
    const size_t size = made.size();
    // Program and output are the same file here. Picture and grid stay the same and just the seed
    // changes, which does not alter the description's length, so the size has to stay equal.
    ASSERT_EQ(make({f.file("b.jpg"), "-o", f.file("second"), "--program", f.file("second"), "--grid", "5x8", "--seed", "2"})
                  .status,
              0);
    EXPECT_EQ(readBytes(f.file("second")).size(), size);
}

TEST(MakeProgram, AnotherPictureUnderTheSameNameGetsAnotherDescription)
{
    ScratchFolder f;
    writeBytes(f.file("a.jpg"), smallJpeg(320, 200));
    JpegMaking other;
    other.width = 320;
    other.height = 200;
    // The same size as the first picture but other colours, so the grid and all settings agree and
    // the two descriptions can differ in nothing but the seed.
    other.colour = [](int x, int y) { return static_cast<uint32_t>(x * y); };
    writeBytes(f.file("b.jpg"), makeJpeg(other));

    // The saved game matches on the name, the folder and the description;
    // only the seed can tell the second puzzle from the first here.
    const Outcome first = make({f.file("a.jpg"), "-o", f.file("puzzle"), "--program", toolProgram, "--grid", "8x5"});
    // Writes over the first puzzle. The seeds cannot be equal by chance, because the maker avoids
    // the seed of the puzzle it replaces, as the next test shows.
    const Outcome second = make({f.file("b.jpg"), "-o", f.file("puzzle"), "--program", toolProgram, "--grid", "8x5"});
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(second.status, 0);
    EXPECT_NE(seedLine(first.out), seedLine(second.out));

    // A seed given again is kept, and the user is told what it means.
    const std::string seed = "--seed=" + std::to_string(seedLine(second.out));
    // Goes back to the first picture but asks for the seed of the puzzle being replaced. This is
    // allowed: the status is 0, and the remark goes to standard error.
    const Outcome same = make({f.file("a.jpg"), "-o", f.file("puzzle"), "--program", toolProgram, "--grid", "8x5", seed});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(seedLine(same.out), seedLine(second.out));
    EXPECT_NE(same.err.find("note: "), std::string::npos) << same.err;
    EXPECT_NE(same.err.find("another --seed"), std::string::npos) << same.err;
}

TEST(MakeProgram, DrawnSeedNeverRepeatsTheSeedOfThePuzzleItReplaces)
{
    ScratchFolder f;
    writeBytes(f.file("p.jpg"), smallJpeg(320, 200));
    MakeOptions o;
    o.picture = f.file("p.jpg");
    o.output = f.file("puzzle");
    o.program = toolProgram;
    o.grid = Grid{8, 5};
    // Stands in for the random source and gives the largest seed each time, so the second drawing
    // is sure to repeat the first.
    const auto sameSeed = [] { return 0xFFFFFFFFu; };
    const MakeResult first = makePuzzle(o, makeProgram, sameSeed);
    ASSERT_FALSE(first.refusal) << first.refusal->line;
    EXPECT_EQ(first.made.spec.seed, 0xFFFFFFFFu);
    const MakeResult second = makePuzzle(o, makeProgram, sameSeed);
    ASSERT_FALSE(second.refusal) << second.refusal->line;
    // The repeated seed is moved on by one, and 0xFFFFFFFF + 1 wraps to 0 in 32 bits.
    EXPECT_EQ(second.made.spec.seed, 0u);
}

TEST(MakeProgram, FindsTilvernBesideItselfOrInItsPrefix)
{
    ScratchFolder f;
    writeBytes(f.file("p.jpg"), smallJpeg(160, 100));
    struct Case {
        const char* name;
        const char* makeAt;
        const char* programAt; // null: none
    };
    const Case cases[] = {
        {"beside", "bin/tilvern-make", "bin/tilvern"},
        {"in the prefix's bin", "libexec/tilvern-make", "bin/tilvern"},
        {"nowhere", "alone/tilvern-make", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The maker is copied into each layout, because it looks for tilvern from the place it
        // runs in. The tool's copy takes the name tilvern there.
        const fs::path makeAt = f.path / c.makeAt;
        fs::create_directories(makeAt.parent_path());
        fs::copy_file(makeProgram, makeAt, fs::copy_options::overwrite_existing);
        if (c.programAt) {
            fs::create_directories((f.path / c.programAt).parent_path());
            fs::copy_file(toolProgram, f.path / c.programAt, fs::copy_options::overwrite_existing);
        }
        // No --program here, so the maker has to find one by itself.
        const Outcome r = run(makeAt.string(), {f.file("p.jpg"), "-o", f.file("out"), "--grid", "4x2"});
        if (c.programAt) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(fs::exists(f.file("out")));
        } else {
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find("found no tilvern program"), std::string::npos) << r.err;
            // The message names the place that was searched, so the user can see where tilvern was
            // expected.
            EXPECT_NE(r.err.find((f.path / "alone/tilvern").string()), std::string::npos) << r.err;
        }
        fs::remove(f.file("out"));
        // Needed before the last row: alone/tilvern-make also looks in the bin folder beside its
        // own and would find the tilvern left by the row before.
        fs::remove_all(f.path / "bin");
    }
}

// The width and height of a PNG file from its header.
std::pair<uint32_t, uint32_t> pngSize(const std::vector<uint8_t>& png)
{
    // The first 24 bytes are the signature of 8, the first chunk's length and type of 4 each, and
    // then width and height of 4 each. The length is tested first, so the letters are not read
    // from a shorter file.
    if (png.size() < 24 || png[1] != 'P' || png[2] != 'N' || png[3] != 'G')
        return {0, 0};
    // PNG numbers have their high byte first: 0, 0, 1, 0 is 256. Each byte is widened before the
    // shift, as shifting a plain int by 24 could reach its sign bit.
    const auto be = [&](size_t at) {
        return uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | uint32_t{png[at + 3]};
    };
    return {be(16), be(20)};
}

// Asks the shell, whose status is 0 when it knows the command. The name goes in without quotes, so
// pass plain command names.
bool onPath(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(Install, IntoATemporaryPrefix)
{
    ScratchFolder f;
    // The spaces show whether the install step and the installed programs cope with such a path.
    const fs::path prefix = f.path / "prefix with space";
    // Installs from the build folder as it stands, so everything that gets installed has to be
    // built already.
    const Outcome install = run(TILVERN_CMAKE_COMMAND, {"--install", TILVERN_BUILD_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(install.status, 0) << install.out << install.err;

    std::vector<std::string> programs = {"tilvern-tool", "tilvern-make"};
    if (TILVERN_INSTALLS_PROGRAM)
        programs.push_back("tilvern");
    for (const std::string& p : programs) {
        SCOPED_TRACE(p);
        struct stat st{};
        ASSERT_EQ(stat((prefix / "bin" / p).c_str(), &st), 0);
        EXPECT_NE(st.st_mode & 0111, 0u);
        // Equal bytes mean that installing did not alter the program. Its archive is found from
        // the end of the file, so a step that rewrites the file could lose it.
        EXPECT_EQ(readBytes(prefix / "bin" / p), readBytes(binDir + "/" + p));
    }

    const fs::path desktop = prefix / "share/applications/tilvern.desktop";
    ASSERT_TRUE(fs::exists(desktop));
    const std::vector<uint8_t> entryBytes = readBytes(desktop);
    const std::string entryText(entryBytes.begin(), entryBytes.end());
    // The newlines on both sides make each entry match as a whole line, so Exec=tilvern with
    // something behind it would fail.
    for (const char* line : {"\nExec=tilvern\n", "\nIcon=tilvern\n", "\nCategories=Game;LogicGame;\n", "\nName=Tilvern\n"})
        EXPECT_NE(entryText.find(line), std::string::npos) << line;
    // The validator is not on every system. Where it is present, warnings count as failures too,
    // since both streams must be empty.
    if (onPath("desktop-file-validate")) {
        const Outcome v = run("desktop-file-validate", {desktop.string()});
        EXPECT_EQ(v.status, 0);
        EXPECT_EQ(v.out + v.err, "");
    }

    for (const uint32_t size : {16u, 32u, 48u, 256u}) {
        SCOPED_TRACE(size);
        const fs::path icon =
            prefix / "share/icons/hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps/tilvern.png";
        // Takes the size from the PNG's own header, so an icon put into the wrong size's folder is
        // noticed.
        EXPECT_EQ(pngSize(readBytes(icon)), std::make_pair(size, size));
    }

    for (const char* page : {"man6/tilvern.6", "man1/tilvern-tool.1", "man1/tilvern-make.1"}) {
        SCOPED_TRACE(page);
        const fs::path path = prefix / "share/man" / page;
        ASSERT_TRUE(fs::exists(path));
        const std::vector<uint8_t> pageBytes = readBytes(path);
        const std::string pageText(pageBytes.begin(), pageBytes.end());
        EXPECT_NE(pageText.find(std::string("\"Tilvern ") + projectVersion + "\""), std::string::npos);
        // In the page's source each hyphen of an option is written with a backslash, so this looks
        // for \-\-version.
        EXPECT_NE(pageText.find("\\-\\-version"), std::string::npos);
        if (onPath("man")) {
            // The path is given to sh as an argument and reaches the script as $0, so its spaces
            // need no further quoting. Width and locale are fixed to keep the result independent
            // of the terminal, and any warning of the formatter ends up on standard error.
            const Outcome m = run("/bin/sh", {"-c", "MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l \"$0\"", path.string()});
            EXPECT_EQ(m.status, 0);
            EXPECT_EQ(m.err, "");
            EXPECT_NE(m.out.find("NAME"), std::string::npos);
        }
    }

    for (const char* doc : {"LICENSE", "picture-ATTRIBUTION.md"})
        EXPECT_TRUE(fs::exists(prefix / "share/doc/tilvern" / doc)) << doc;

    // The installed maker works from its new place.
    writeBytes(f.file("p.jpg"), smallJpeg(160, 100));
    // tilvern itself may not be part of this build, so the installed tool is named as the program.
    const Outcome r = run((prefix / "bin/tilvern-make").string(),
                      {f.file("p.jpg"), "-o", f.file("out"), "--grid", "4x2", "--program", (prefix / "bin/tilvern-tool").string()});
    EXPECT_EQ(r.status, 0) << r.err;
}

} // namespace

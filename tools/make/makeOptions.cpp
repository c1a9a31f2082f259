// makeOptions.cpp: strict option parsing.
#include "tools/make/makeOptions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>

namespace {

const std::string seeHelp = " (see tilvern-make --help)";

Refusal badOptions(const std::string& line) { return {MakeError::badOptions, line}; }

// A whole number without sign, decimal or 0x hexadecimal; empty for anything
// else, a value beyond 64 bits included.
std::optional<uint64_t> parseUnsigned(std::string_view s)
{
    int base = 10;
    // The prefix needs at least one digit after it. A bare "0x" stays decimal and fails below,
    // because parsing stops at the x. A leading zero does not mean octal: "010" is 10, while
    // "0x10" is 16.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // from_chars skips no spaces and takes no plus sign, and for an unsigned type no minus either.
    // The end check refuses leftovers such as "12a", and ec reports a value that does not fit.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

// An empty count means the product was not computed because a factor was too large, so the line
// then says "more pieces" without a number.
std::string tooManyPiecesLine(const std::string& what, std::optional<uint64_t> pieces)
{
    const std::string count = pieces ? std::to_string(*pieces) + " pieces, more than the " : "more pieces than the ";
    return what + " makes " + count + std::to_string(maxPieces) + " a saved game can hold";
}

// "CxR" with an x or X between two whole numbers.
std::optional<Refusal> parseGrid(const std::string& text, Grid& grid)
{
    // The split is at the first x, so the rows may be hexadecimal but the columns may not:
    // "40x0x19" is 40 by 25, while "0x10x5" splits into "0" and "10x5" and is refused.
    const size_t x = text.find_first_of("xX");
    // Without a separator both halves stay empty, so that case shares the refusal for bad numbers.
    const std::optional<uint64_t> c = x == std::string::npos ? std::nullopt : parseUnsigned(text.substr(0, x));
    const std::optional<uint64_t> r = x == std::string::npos ? std::nullopt : parseUnsigned(text.substr(x + 1));
    if (!c || !r || *c < 1 || *r < 1)
        return badOptions("--grid must be COLUMNSxROWS with both at least 1, like 40x25, not \"" + text + "\"");
    // Factors of up to 32 bits each keep the product within 64 bits.
    const bool countable = *c <= 0xFFFFFFFFu && *r <= 0xFFFFFFFFu;
    if (!countable || *c * *r > uint64_t{maxPieces})
        return Refusal{MakeError::tooManyPieces,
                       tooManyPiecesLine("--grid " + text, countable ? std::optional<uint64_t>(*c * *r) : std::nullopt)};
    // Both factors are at least 1 and their product is at most maxPieces, so neither exceeds
    // maxPieces and the casts lose nothing. The caller's grid is written only on this path.
    grid = {static_cast<int32_t>(*c), static_cast<int32_t>(*r)};
    return std::nullopt;
}

} // namespace

// Works in two passes: the first looks only for help and version, the second reads the options
// strictly and stops at the first problem. Rules that involve several options wait until the loop
// is done, because options may come in any order. A caller must check refusal before using
// options, which may be only partly filled.
ParsedOptions parseMakeOptions(const std::vector<std::string>& arguments)
{
    ParsedOptions parsed;
    MakeOptions& o = parsed.options;
    // Returns a copy of parsed, so that a failing check can record its reason and leave in one
    // statement.
    const auto refuse = [&](Refusal r) {
        parsed.refusal = std::move(r);
        return parsed;
    };

    const std::set<std::string> valueOptions = {"-o", "--output", "--pieces", "--grid", "--seed", "--time-limit", "--program"};
    const std::set<std::string> flags = {"--random-scatter", "--no-extend", "--no-original"};
    // Help is help wherever it stands, even among options that are wrong;
    // so is the version. The first of them is the one answered.
    for (const std::string& a : arguments) {
        // This pass does not know which arguments are values, so "-o --help" also asks for help.
        if (a == "-h" || a == "--help") {
            o.help = true;
            return parsed;
        }
        if (a == "--version") {
            o.version = true;
            return parsed;
        }
    }
    std::set<std::string> seen;
    std::vector<std::string> pictures;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        // A lone "-" or an empty argument is too short for an option and counts as a picture name.
        if (name.size() < 2 || name[0] != '-') {
            pictures.push_back(name);
            continue;
        }
        std::optional<std::string> value;
        // Only long options are split, and at the first equals sign: "--output=a=b" gives the
        // value "a=b". "-o=x" stays whole and is refused as unknown. "--seed=" has a value, an
        // empty one, which the checks further down refuse.
        if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (flags.count(name)) {
            if (value)
                return refuse(badOptions(name + " takes no value"));
        } else if (valueOptions.count(name)) {
            if (!value) {
                if (i + 1 >= arguments.size())
                    return refuse(badOptions(name + " needs a value" + seeHelp));
                // The next argument is taken whatever it looks like, so "--seed -5" reads "-5" as
                // the value and fails as a number. Advancing i keeps it from being read again as
                // an option or a picture.
                value = arguments[++i];
            }
        } else {
            return refuse(badOptions("unknown option " + name + seeHelp));
        }
        // -o and --output are one option.
        const std::string key = name == "-o" ? "--output" : name;
        // insert reports false when the key is already present. This covers flags as well as
        // options with values, and the message repeats the spelling the user typed.
        if (!seen.insert(key).second)
            return refuse(badOptions(name + " is given twice"));

        if (key == "--output") {
            if (value->empty())
                return refuse(badOptions(name + " needs a file name"));
            o.output = *value;
        } else if (key == "--program") {
            if (value->empty())
                return refuse(badOptions("--program needs a file name"));
            o.program = *value;
        } else if (key == "--pieces") {
            // A number beyond 64 bits does not parse and is refused as malformed; one that parses
            // but exceeds maxPieces gets the tooManyPieces error below.
            const std::optional<uint64_t> n = parseUnsigned(*value);
            if (!n || *n < 1)
                return refuse(badOptions("--pieces must be a whole number from 1 to " + std::to_string(maxPieces) +
                                         ", not \"" + *value + "\""));
            if (*n > uint64_t{maxPieces})
                return refuse({MakeError::tooManyPieces, "--pieces " + *value + " asks for more than the " +
                                                               std::to_string(maxPieces) + " pieces a saved game can hold"});
            o.pieces = static_cast<int32_t>(*n);
        } else if (key == "--grid") {
            Grid grid;
            if (std::optional<Refusal> r = parseGrid(*value, grid))
                return refuse(std::move(*r));
            o.grid = grid;
        } else if (key == "--seed") {
            const std::optional<uint64_t> s = parseUnsigned(*value);
            // Zero is a valid seed, so only the upper end is checked, which also makes the cast to
            // 32 bits exact.
            if (!s || *s > 0xFFFFFFFFu)
                return refuse(badOptions("--seed must be a whole number from 0 to 0xFFFFFFFF, not \"" + *value + "\""));
            o.seed = static_cast<uint32_t>(*s);
        } else if (key == "--time-limit") {
            const std::optional<uint64_t> t = parseUnsigned(*value);
            if (!t || *t < 1 || *t > maxTimeLimitSeconds)
                return refuse(badOptions("--time-limit must be a whole number of seconds from 1 to " +
                                         std::to_string(maxTimeLimitSeconds) + ", not \"" + *value + "\""));
            o.timeLimitSeconds = static_cast<uint32_t>(*t);
        } else if (key == "--random-scatter") {
            o.randomScatter = true;
        } else if (key == "--no-extend") {
            o.extendBoard = false;
        } else if (key == "--no-original") {
            o.allowOriginalPicture = false;
        }
    }
    // Tested after the loop so that the order of the two options does not matter.
    if (o.pieces && o.grid)
        return refuse(badOptions("use either --pieces or --grid, not both"));
    if (pictures.empty())
        return refuse(badOptions("no picture given" + seeHelp));
    if (pictures.size() > 1)
        return refuse(badOptions("one picture at a time, not " + std::to_string(pictures.size()) + seeHelp));
    o.picture = pictures.front();
    if (o.output.empty())
        return refuse(badOptions("no output given: add -o OUT" + seeHelp));
    return parsed;
}

// The seed and the grid come as arguments because the options may hold neither; options.seed,
// options.grid and options.pieces are not read here. Columns and rows are narrowed to 16 bits, so
// the caller must pass a grid that fits.
PuzzleSpec specForOptions(const MakeOptions& options, Grid grid, uint32_t seed)
{
    PuzzleSpec spec;
    spec.specSize = static_cast<uint32_t>(puzzleSpecBytes);
    spec.columns = static_cast<uint16_t>(grid.columns);
    spec.rows = static_cast<uint16_t>(grid.rows);
    // Giving a limit is what turns the status bar on. With --time-limit 600 the spec holds 1 and
    // 600; without it, 0 and the default limit, so the field is filled either way.
    spec.showStatusBar = options.timeLimitSeconds ? 1 : 0;
    spec.timeLimitSeconds = options.timeLimitSeconds.value_or(defaultTimeLimitSeconds);
    spec.randomScatter = options.randomScatter ? 1 : 0;
    spec.extendBoard = options.extendBoard ? 1 : 0;
    spec.allowOriginalPicture = options.allowOriginalPicture ? 1 : 0;
    spec.seed = seed;
    return spec;
}

// The limits and the default count are typed into this text, not built from constants such as
// maxPieces, so a change there must be repeated here. The string is a literal that the caller must
// not free, and it ends with its own newline because fputs adds none.
const char* makeUsage()
{
    return "usage: tilvern-make PICTURE -o OUT [--pieces N | --grid CxR] [--seed S]\n"
           "                    [--random-scatter] [--no-extend] [--no-original]\n"
           "                    [--time-limit SECONDS] [--program PATH]\n"
           "Makes OUT, a puzzle of PICTURE (JPEG, PNG, WebP, BMP, TIFF or GIF, turned upright):\n"
           "NAME.tilvern is a puzzle file that tilvern plays, anything else a copy of tilvern.\n"
           "  -o, --output OUT      the puzzle to write (replaced if it exists)\n"
           "  --pieces N            about N pieces with cells closest to square (default 1000)\n"
           "  --grid CxR            exactly C columns and R rows\n"
           "  --seed S              the seed of the cut and the first layout (default: random)\n"
           "  --random-scatter      scatter a new game at random instead of in a loose grid\n"
           "  --no-extend           keep the board at 1.5 times the picture's size\n"
           "  --no-original         leave out the original-picture window\n"
           "  --time-limit SECONDS  show the status bar and count down this limit\n"
           "  --program PATH        copy this tilvern program (default: the one beside tilvern-make;\n"
           "                        not used for a puzzle file)\n"
           "  -h, --help            print this text and exit\n"
           "  --version             print the version and exit\n"
           "A puzzle holds at most 32767 pieces, each at least 8 x 8 pixels of the picture,\n"
           "and its picture has at most 16383 pixels a side and 100 megapixels.\n";
}

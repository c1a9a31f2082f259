// script.cpp: parses the resource script and attaches archives to executables.
#include "resources/script.h"

#include "raster/bytes.h"
#include "resources/dialogFormat.h"
#include "resources/programImage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Compiles a resource script into an archive and groups of id names, writes those names as a C++
// header, and attaches archive bytes to an executable. Text passes through compileText, which
// joins lines into statements, then tokenise, then compileStatement, which adds to the Compiler's
// archive or names; an include statement leads back into compileText with the same Compiler.
// checkNames must run after all of that, because it compares the names with the finished archive.
// The first failure stores its place and reason in error, and the false result travels up
// unchanged.
struct NamedValue {
    const char* name;
    uint32_t value;
};

constexpr uint32_t code(ResourceType type) { return static_cast<uint32_t>(type); }

// A statement's first word is looked up here, and so is the kind in a names statement. The second
// use takes no plain numbers, so a type missing from this table cannot have a names group.
constexpr NamedValue typeNames[] = {
    {"cursor", code(ResourceType::cursor)},
    {"bitmap", code(ResourceType::bitmap)},
    {"icon", code(ResourceType::icon)},
    {"dialog", code(ResourceType::dialog)},
    {"string", code(ResourceType::string)},
    {"accelerator", code(ResourceType::accelerator)},
    {"cursorgroup", code(ResourceType::cursorGroup)},
    {"icongroup", code(ResourceType::iconGroup)},
    {"toolbar", code(ResourceType::toolbar)},
    {"sound", code(ResourceType::sound)},
    {"glyphs", code(ResourceType::glyphs)},
    {"picture", code(ResourceType::picture)},
    {"puzzlespec", code(ResourceType::puzzleSpec)},
};

constexpr NamedValue languageNames[] = {
    {"neutral", 0}, {"de", 1031}, {"en", 1033}, {"fr", 1036}, {"it", 1040},
    {"nl", 1043},   {"pt", 1046}, {"ru", 1049}, {"es", 3082},
};

// Reads an optional minus sign, then decimal or 0x digits, and accepts the word only if all of it
// is used up: "-0x10" gives -16, while "12a", "-" and "0x" fail. out is left alone on failure,
// which lets callers try a word that may not be a number.
bool parseNumber(const std::string& word, int64_t& out)
{
    std::string_view s = word;
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty())
        return false;
    uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || end != s.data() + s.size())
        return false;
    out = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    return true;
}

// Names are tried first, then any number that fits 32 bits, so a script can use codes the table
// has no name for: "de" and "0x407" both give 1031. The comparison is case-sensitive.
bool lookUp(const NamedValue* table, size_t n, const std::string& word, uint32_t& out)
{
    for (size_t i = 0; i < n; ++i)
        if (word == table[i].name) {
            out = table[i].value;
            return true;
        }
    int64_t v = 0;
    if (!parseNumber(word, v) || v < 0 || v > 0xFFFFFFFF)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// Splits a statement into words; quoted strings become one word that keeps
// its leading quote so the text form can tell it apart.
bool tokenise(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '#')
            break;
        if (c == '"') {
            std::string text = "\"";
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // The index moves past the character at once, so the escape code below already
                // looks at the one after it. A backslash that ends the line has no partner and
                // leads to the unterminated text error.
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size()) {
                    const char e = line[i++];
                    switch (e) {
                    case 'n': d = '\n'; break;
                    case 't': d = '\t'; break;
                    case '0': d = '\0'; break;
                    case 'x': {
                        // Exactly two hex digits are taken, so "\x414" is the letter A followed by
                        // the digit 4. With fewer than two characters left there is nothing to
                        // convert.
                        if (i + 2 > line.size()) {
                            error = "short \\x escape";
                            return false;
                        }
                        int64_t v = 0;
                        if (!parseNumber("0x" + line.substr(i, 2), v)) {
                            error = "bad \\x escape";
                            return false;
                        }
                        d = static_cast<char>(v);
                        i += 2;
                        break;
                    }
                    // Any other escaped character stands for itself, which is how a quote or a
                    // backslash gets into a text.
                    default: d = e; break;
                    }
                }
                text.push_back(d);
            }
            if (!closed) {
                error = "unterminated text";
                return false;
            }
            words.push_back(std::move(text));
            continue;
        }
        size_t j = i;
        // A bare word also ends at "#", so a comment may follow it without a space. A quote inside
        // a bare word has no special meaning here.
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])) && line[j] != '#')
            ++j;
        words.push_back(line.substr(i, j - i));
        i = j;
    }
    return true;
}

// Drops a "#" comment that stands outside quotes.
std::string stripComment(const std::string& raw)
{
    bool quoted = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        // Skips the escaped character as well, so that \" does not end the quoted part and a later
        // "#" still counts as text.
        if (quoted && raw[i] == '\\') {
            ++i;
        } else if (raw[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && raw[i] == '#') {
            return raw.substr(0, i);
        }
    }
    return raw;
}

// The low 1, 2 or 4 bytes of v, least significant first.
void putLittle(std::vector<std::byte>& out, uint64_t v, int width)
{
    std::array<std::byte, 4> b{};
    // The cast keeps the low 32 bits, so negative numbers come out in two's complement: -2 with a
    // width of 2 gives FE FF. width must not exceed 4, the size of the buffer.
    writeLe32(b.data(), static_cast<uint32_t>(v));
    out.insert(out.end(), b.begin(), b.begin() + width);
}

// The leading quote that tokenise keeps is the only mark of a text, so even an empty text is a
// word of one character.
bool isQuoted(const std::string& word) { return !word.empty() && word[0] == '"'; }

// Group names are UpperCamel and id names lowerCamel, as the code spells them.
bool isIdentifier(const std::string& word, bool upper)
{
    // The first letter's case must equal what upper asks for. Only letters and digits may follow,
    // so underscores are refused.
    if (word.empty() || !std::isalpha(static_cast<unsigned char>(word[0])) ||
        (std::isupper(static_cast<unsigned char>(word[0])) != 0) != upper)
        return false;
    for (char c : word)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// The words of a dialog statement from its title on:
//   "TITLE" X Y W H  control ID KIND X Y W H "TEXT" STYLE…  control …
// written in the layout of dialogFormat.h.
bool compileDialog(const std::vector<std::string>& w, size_t first, std::vector<std::byte>& out,
                   std::vector<int64_t>& ids, std::string& error)
{
    // Reads four words from at on and stops with an error if fewer are left. Negative values are
    // refused, for positions as well as for sizes.
    const auto coordinates = [&](size_t at, int64_t (&v)[4]) -> bool {
        if (at + 4 > w.size()) {
            error = "expected X Y WIDTH HEIGHT";
            return false;
        }
        for (size_t k = 0; k < 4; ++k)
            if (!parseNumber(w[at + k], v[k]) || v[k] < 0 || v[k] > dialogFormat::maxCoordinate) {
                error = "bad dialog coordinate " + w[at + k];
                return false;
            }
        return true;
    };
    const auto putText = [&](std::vector<std::byte>& to, const std::string& quoted) -> bool {
        // The leading quote is not part of the text, so it is left out of the length and the
        // bytes. The length is stored in 16 bits, hence the limit; no terminating zero is written.
        const size_t length = quoted.size() - 1;
        if (length > 0xFFFF) {
            error = "dialog text too long";
            return false;
        }
        putLittle(to, length, 2);
        for (size_t k = 1; k < quoted.size(); ++k)
            to.push_back(static_cast<std::byte>(quoted[k]));
        return true;
    };

    if (first >= w.size() || !isQuoted(w[first])) {
        error = "dialog takes a quoted title";
        return false;
    }
    int64_t frame[4];
    if (!coordinates(first + 1, frame))
        return false;

    // Controls go to their own buffer first: the count sits in the header.
    std::vector<std::byte> controls;
    size_t count = 0;
    // The title is at first and the frame takes the four words after it, so the first control can
    // start at first + 5.
    size_t i = first + 5;
    while (i < w.size()) {
        // A control needs eight words: the keyword, id, kind, four coordinates and the text.
        // Checking this once makes the accesses up to w[i + 7] valid; styles are optional.
        if (w[i] != "control" || i + 8 > w.size()) {
            error = "expected control ID KIND X Y WIDTH HEIGHT \"TEXT\" STYLE...";
            return false;
        }
        int64_t id = 0;
        if (!parseNumber(w[i + 1], id) || id < INT32_MIN || id > INT32_MAX) {
            error = "bad control id " + w[i + 1];
            return false;
        }
        // An id of -1 may be repeated, for controls that need no id of their own. It is not added
        // to ids, so a names statement cannot refer to it.
        if (id != -1) {
            for (int64_t other : ids)
                if (other == id) {
                    error = "duplicate control id " + w[i + 1];
                    return false;
                }
            ids.push_back(id);
        }
        uint32_t kind = 0;
        bool knownKind = false;
        for (const dialogFormat::Name& k : dialogFormat::dialogKinds)
            if (w[i + 2] == k.name) {
                kind = k.code;
                knownKind = true;
            }
        if (!knownKind) {
            error = "unknown control kind " + w[i + 2];
            return false;
        }
        int64_t box[4];
        if (!coordinates(i + 3, box))
            return false;
        if (!isQuoted(w[i + 7])) {
            error = "control text must be quoted";
            return false;
        }
        uint32_t style = 0;
        size_t j = i + 8;
        // Styles run up to the next control keyword. A text that reads control cannot be mistaken
        // for it, because its word begins with a quote.
        for (; j < w.size() && w[j] != "control"; ++j) {
            bool knownStyle = false;
            for (const dialogFormat::Name& s : dialogFormat::dialogStyles)
                if (w[j] == s.name) {
                    // Styles combine as bits, so their order does not matter and repeating one
                    // changes nothing. The result is written as 16 bits below.
                    style |= s.code;
                    knownStyle = true;
                }
            if (!knownStyle) {
                error = "unknown control style " + w[j];
                return false;
            }
        }
        // A control record is 18 bytes and its text: id 4, kind 1, a zero byte, style 2, four
        // coordinates of 2 each and the text length 2. The text "OK" makes it 20 bytes.
        putLittle(controls, static_cast<uint32_t>(static_cast<int32_t>(id)), 4);
        putLittle(controls, kind, 1);
        putLittle(controls, 0, 1);
        putLittle(controls, style, 2);
        for (int64_t v : box)
            putLittle(controls, static_cast<uint64_t>(v), 2);
        if (!putText(controls, w[i + 7]))
            return false;
        ++count;
        i = j;
    }
    // The header holds the count in 16 bits, so a larger one would be cut short and no longer
    // agree with the records.
    if (count > 0xFFFF) {
        error = "too many controls";
        return false;
    }
    for (char c : dialogFormat::magic)
        out.push_back(static_cast<std::byte>(c));
    putLittle(out, dialogFormat::version, 2);
    putLittle(out, count, 2);
    for (int64_t v : frame)
        putLittle(out, static_cast<uint64_t>(v), 2);
    if (!putText(out, w[first]))
        return false;
    out.insert(out.end(), controls.begin(), controls.end());
    return true;
}

// Holds the state of one compilation, shared by the script and everything it includes. Call
// compileText for the top script and, if that succeeds, checkNames; after a failure only error is
// meaningful.
class Compiler {
public:
    ResourceArchive archive;
    std::vector<IdGroup> names;
    std::string error;

    // Joins each line that starts with white space to the statement before it and compiles a
    // statement once the next one begins. name and folder belong to this text alone: the first
    // goes into error messages, the second is where its relative paths start.
    bool compileText(const std::string& text, const std::filesystem::path& folder, const std::string& name, int depth)
    {
        std::istringstream in(text);
        std::string raw;
        std::string statement;
        int lineNo = 0;
        int statementLine = 0;
        // Must run before statementLine changes, so that an error names the line the statement
        // began on. Clearing the statement makes a second call harmless.
        const auto flush = [&]() -> bool {
            if (statement.empty())
                return true;
            const bool ok = compileStatement(statement, folder, name, statementLine, depth);
            statement.clear();
            return ok;
        };
        while (std::getline(in, raw)) {
            ++lineNo;
            // Comments have to go before lines are joined. In a joined statement a "#" would make
            // tokenise drop the continuation lines after it as well.
            raw = stripComment(raw);
            const bool continuation = !raw.empty() && std::isspace(static_cast<unsigned char>(raw[0]));
            if (!continuation) {
                if (!flush())
                    return false;
                statementLine = lineNo;
            }
            // A line of only blanks adds nothing but does not end the statement, as it counts as a
            // continuation. An empty line, or a comment starting in the first column, has already
            // ended it above.
            if (raw.find_first_not_of(" \t\r") == std::string::npos)
                continue;
            if (statement.empty() && continuation)
                statementLine = lineNo;
            statement += ' ';
            statement += raw;
        }
        // The last statement has no following line to trigger it, so it is compiled here.
        return flush();
    }

    // Run once the whole script is read, since names may come before the
    // resources they name.
    bool checkNames()
    {
        for (size_t g = 0; g < names.size(); ++g) {
            const IdGroup& group = names[g];
            for (const IdName& id : group.ids) {
                const std::string what = " for " + group.group + "::" + id.name;
                // Groups of resource ids are checked against the archive, where a match in one
                // language is enough. Control groups with a dialog are checked against that
                // dialog; commands and window controls have nothing here to be compared with.
                if (group.resourceType) {
                    bool found = false;
                    for (const ResourceEntry& e : archive.entries)
                        found = found || (e.type == *group.resourceType && e.id == id.value);
                    if (!found)
                        return fail(nameSites[g].first, nameSites[g].second,
                                    "no " + group.kind + " " + std::to_string(id.value) + what);
                } else if (group.dialog) {
                    // A dialog that was never compiled and a dialog without this control give the
                    // same error.
                    const auto controls = dialogControls.find(*group.dialog);
                    if (controls == dialogControls.end() ||
                        std::find(controls->second.begin(), controls->second.end(), id.value) == controls->second.end())
                        return fail(nameSites[g].first, nameSites[g].second,
                                    "no control " + std::to_string(id.value) + " in dialog " +
                                        std::to_string(*group.dialog) + what);
                }
            }
        }
        return true;
    }

private:
    // Runs parallel to names: compileNames adds to both together, and checkNames uses one index
    // for both. Adding to only one would attach errors to the wrong group.
    std::vector<std::pair<std::string, int>> nameSites; // file and line of each group
    // Keyed by dialog id. The lists of all languages are joined, so a name is accepted when its
    // control exists in at least one of them.
    std::map<int64_t, std::vector<int64_t>> dialogControls; // every language's control ids

    // Returns false so that a caller can report and leave in one statement.
    bool fail(const std::string& name, int line, const std::string& what)
    {
        error = name + ":" + std::to_string(line) + ": " + what;
        return false;
    }

    bool compileStatement(const std::string& statement, const std::filesystem::path& folder, const std::string& name,
                          int line, int depth)
    {
        std::vector<std::string> w;
        std::string tokenError;
        if (!tokenise(statement, w, tokenError))
            return fail(name, line, tokenError);
        if (w.empty())
            return true;
        if (w[0] == "include") {
            // The depth limit also ends a script that includes itself, directly or through others.
            // The top script has depth 0, so nesting can reach depth 9.
            if (w.size() != 2 || depth > 8)
                return fail(name, line, "include takes one path");
            const std::filesystem::path path = folder / w[1];
            std::ifstream in(path, std::ios::binary);
            if (!in)
                return fail(name, line, "cannot read " + path.string());
            std::stringstream text;
            text << in.rdbuf();
            // Relative paths inside the included script start from its own folder, not from the
            // folder of the script that includes it. Resources and names go into the same
            // Compiler, so duplicates are found across files.
            return compileText(text.str(), path.parent_path(), path.string(), depth + 1);
        }
        if (w[0] == "names")
            return compileNames(w, name, line);
        if (w.size() < 4)
            return fail(name, line, "expected TYPE ID LANGUAGE FORM ...");
        ResourceEntry e;
        uint32_t language = 0;
        if (!lookUp(typeNames, std::size(typeNames), w[0], e.type))
            return fail(name, line, "unknown type " + w[0]);
        int64_t id = 0;
        if (!parseNumber(w[1], id) || id < 0 || id > 0xFFFFFFFF)
            return fail(name, line, "bad id " + w[1]);
        e.id = static_cast<uint32_t>(id);
        if (!lookUp(languageNames, std::size(languageNames), w[2], language) || language > 0xFFFF)
            return fail(name, line, "unknown language " + w[2]);
        e.language = static_cast<LanguageId>(language);
        const std::string& form = w[3];
        if (form == "text") {
            // Several texts are joined without a separator or a terminating zero: "ab" "cd" gives
            // four bytes. This lets a long text be spread over continuation lines.
            for (size_t i = 4; i < w.size(); ++i) {
                if (w[i].empty() || w[i][0] != '"')
                    return fail(name, line, "text takes quoted strings");
                for (size_t k = 1; k < w[i].size(); ++k)
                    e.data.push_back(static_cast<std::byte>(w[i][k]));
            }
        } else if (form == "file") {
            if (w.size() != 5)
                return fail(name, line, "file takes one path");
            // The path is a single bare word, relative to the script's folder. The file's bytes go
            // into the resource as they are.
            const std::filesystem::path path = folder / w[4];
            std::ifstream in(path, std::ios::binary);
            if (!in)
                return fail(name, line, "cannot read " + path.string());
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (char c : bytes)
                e.data.push_back(static_cast<std::byte>(c));
        } else if (form == "hex" || form == "words" || form == "halves") {
            const int width = form == "hex" ? 1 : form == "halves" ? 2 : 4;
            for (size_t i = 4; i < w.size(); ++i) {
                int64_t v = 0;
                // Hex bytes are written without a prefix, so "10" means 16 here but ten in the
                // other two forms, which need 0x for hexadecimal.
                const std::string word = form == "hex" ? "0x" + w[i] : w[i];
                if (!parseNumber(word, v))
                    return fail(name, line, "bad number " + w[i]);
                // Both signed and unsigned readings of the width are accepted. For halves the
                // limit is 65536, so -32768 to 65535 pass, and -1 and 65535 give the same two
                // bytes.
                const int64_t limit = int64_t{1} << (8 * width);
                if (v >= limit || v < -limit / 2)
                    return fail(name, line, "number out of range " + w[i]);
                putLittle(e.data, static_cast<uint64_t>(v), width);
            }
        } else if (form == "dialog") {
            std::string dialogError;
            std::vector<int64_t> controlIds;
            if (!compileDialog(w, 4, e.data, controlIds, dialogError))
                return fail(name, line, dialogError);
            // The dialog form can be used with any type, but only real dialog resources can be
            // named by a control group. Even a dialog without controls gets its entry in the map.
            if (e.type == code(ResourceType::dialog)) {
                std::vector<int64_t>& known = dialogControls[e.id];
                known.insert(known.end(), controlIds.begin(), controlIds.end());
            }
        } else {
            return fail(name, line, "unknown form " + form);
        }
        // Type, id and language together identify a resource, so one id may appear once for each
        // language.
        for (const ResourceEntry& other : archive.entries)
            if (other.type == e.type && other.id == e.id && other.language == e.language)
                return fail(name, line, "duplicate resource " + w[0] + " " + w[1] + " " + w[2]);
        archive.entries.push_back(std::move(e));
        return true;
    }

    bool compileNames(const std::vector<std::string>& w, const std::string& name, int line)
    {
        if (w.size() < 3)
            return fail(name, line, "expected names KIND GROUP [DIALOG] NAME ID ...");
        IdGroup g;
        g.kind = w[1];
        // g.resourceType stays empty for commands and controls, and that decides the range of ids,
        // the checks in checkNames and the type in the generated header.
        for (const NamedValue& t : typeNames)
            if (w[1] == t.name)
                g.resourceType = t.value;
        if (!g.resourceType && g.kind != "command" && g.kind != "control")
            return fail(name, line, "unknown id kind " + w[1]);
        if (!isIdentifier(w[2], true))
            return fail(name, line, "bad group name " + w[2]);
        // Each group becomes a namespace in the generated header, so its name must be unique
        // across all kinds and all included scripts.
        for (const IdGroup& other : names)
            if (other.group == w[2])
                return fail(name, line, "duplicate group " + w[2]);
        g.group = w[2];
        size_t i = 3;
        int64_t dialog = 0;
        // The dialog number is optional and cannot be confused with a name, because names start
        // with a letter: "names control About 100 okButton 1" has a dialog, "names control Main
        // okButton 1" has none.
        if (g.kind == "control" && i < w.size() && parseNumber(w[i], dialog)) {
            g.dialog = dialog;
            ++i;
        }
        if ((w.size() - i) % 2 != 0)
            return fail(name, line, "expected NAME ID pairs");
        // Resource ids are unsigned; commands and controls travel as int32_t.
        const int64_t low = g.resourceType ? 0 : INT32_MIN;
        // The limits match the types idNamesHeader writes, uint32_t for resources and int32_t for
        // the rest, so every accepted value fits its constant.
        const int64_t high = g.resourceType ? int64_t{0xFFFFFFFF} : INT32_MAX;
        for (; i < w.size(); i += 2) {
            if (!isIdentifier(w[i], false))
                return fail(name, line, "bad id name " + w[i]);
            int64_t v = 0;
            if (!parseNumber(w[i + 1], v) || v < low || v > high)
                return fail(name, line, "bad id " + w[i + 1]);
            // Within a group both names and values must be unique. The same value may appear again
            // in another group, since control ids of different dialogs often overlap.
            for (const IdName& other : g.ids) {
                if (other.name == w[i])
                    return fail(name, line, "duplicate name " + g.group + "::" + w[i]);
                if (other.value == v)
                    return fail(name, line, "duplicate id " + w[i + 1] + " in " + g.group);
            }
            g.ids.push_back({w[i], v});
        }
        names.push_back(std::move(g));
        nameSites.emplace_back(name, line);
        return true;
    }
};

// Gives the comment line above a group in the generated header. A control group is described by
// the name of its dialog if some dialog group names that id, so dialog 100 may read "Controls of
// Dialogs::about."; otherwise the number is used.
std::string describe(const IdGroup& group, const std::vector<IdGroup>& all)
{
    if (group.resourceType)
        return "Ids of " + group.kind + " resources.";
    if (group.kind == "command")
        return "Commands.";
    if (!group.dialog)
        return "Control ids of windows.";
    for (const IdGroup& g : all)
        if (g.resourceType == code(ResourceType::dialog))
            for (const IdName& id : g.ids)
                if (id.value == *group.dialog)
                    return "Controls of " + g.group + "::" + id.name + ".";
    return "Controls of dialog " + std::to_string(*group.dialog) + ".";
}

} // namespace

ScriptResult compileScriptText(const std::string& text, const std::filesystem::path& baseFolder, const std::string& name)
{
    Compiler c;
    ScriptResult result;
    // checkNames is skipped after a failed compile, since missing resources would then only hide
    // the first error. The archive and names are moved out either way and may be incomplete, so
    // look at error before using them.
    if (!c.compileText(text, baseFolder, name, 0) || !c.checkNames())
        result.error = c.error;
    result.archive = std::move(c.archive);
    result.names = std::move(c.names);
    return result;
}

// Writes one namespace for each group in script order, with lines such as "inline constexpr
// uint32_t about = 100;". It does no checks of its own and relies on names that compileNames has
// accepted.
std::string idNamesHeader(const std::vector<IdGroup>& names, const std::string& headerName,
                          const std::string& scriptName)
{
    std::string out = "// " + headerName + ": the names of the resource ids, generated by tilvern-rescomp from " +
                      scriptName + ".\n// Edit the script's names statements, not this file.\n#pragma once\n\n"
                      "#include <cstdint>\n";
    for (const IdGroup& g : names) {
        const std::string type = g.resourceType ? "uint32_t" : "int32_t";
        out += "\n// " + describe(g, names) + "\nnamespace " + g.group + " {\n";
        for (const IdName& id : g.ids)
            out += "inline constexpr " + type + " " + id.name + " = " + std::to_string(id.value) + ";\n";
        out += "} // namespace " + g.group + "\n";
    }
    return out;
}

ScriptResult compileScript(const std::filesystem::path& script)
{
    std::ifstream in(script, std::ios::binary);
    if (!in)
        return {{}, {}, script.string() + ": cannot read"};
    std::stringstream text;
    text << in.rdbuf();
    // The script's own folder becomes the base for its relative paths, so the result does not
    // depend on the current directory.
    return compileScriptText(text.str(), script.parent_path(), script.string());
}

// Attaching again replaces the earlier archive instead of adding a second one: withElfSection cuts
// or replaces it in an ELF image, and the code below cuts it from anything else.
std::vector<std::byte> attachArchive(std::span<const std::byte> executable, std::span<const std::byte> archive)
{
    // An ELF program carries the archive in a section too, which survives
    // stripping; the trailer after it finds the archive without the section table.
    if (std::optional<ImageWithSection> elf = withElfSection(executable, archiveSectionName, archive)) {
        // withElfSection leaves the archive at the very end of the image, so the trailer follows
        // it directly and both the trailer and the section header point at the same bytes.
        const std::vector<std::byte> trailer = archiveTrailer(elf->sectionOffset);
        elf->image.insert(elf->image.end(), trailer.begin(), trailer.end());
        return std::move(elf->image);
    }
    // This path also serves an ELF image that withElfSection refuses, for example one without a
    // section table. Without an old archive the whole input is kept.
    size_t codeEnd = executable.size();
    if (const std::optional<uint64_t> old = findArchiveOffset(executable))
        codeEnd = static_cast<size_t>(*old);
    std::vector<std::byte> out(executable.begin(), executable.begin() + static_cast<ptrdiff_t>(codeEnd));
    out.insert(out.end(), archive.begin(), archive.end());
    const std::vector<std::byte> trailer = archiveTrailer(codeEnd);
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

// main.cpp: the build's resource compiler: script to archive and to the header of id names, archive onto an executable.
#include "resources/script.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// ok tells whether the file could be opened, which an empty result cannot: an empty file gives no
// bytes with ok true, a missing one no bytes with ok false.
std::vector<std::byte> readBytes(const std::filesystem::path& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    // The extra parentheses keep this from being parsed as a function declaration. The stream
    // buffer iterators take each byte as it is, white space included.
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    for (size_t i = 0; i < chars.size(); ++i)
        bytes[i] = static_cast<std::byte>(chars[i]);
    return bytes;
}

bool writeBytes(const std::filesystem::path& path, std::span<const std::byte> bytes)
{
    // Write beside the target and rename, so a failed build never leaves a
    // half-written program that looks finished.
    const std::filesystem::path temporary = path.string() + ".part";
    {
        // The inner scope closes the stream before the rename, so its remaining buffer is written
        // out under the temporary name first.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A stream that failed to open also fails the write, so this one test covers both cases.
        if (!out)
            return false;
    }
    std::error_code ec;
    // The temporary file lies in the target's own folder, and on POSIX systems the rename replaces
    // an existing target in one step.
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

// A bad command line gives 2, while a verb that fails at its work gives 1.
int usage()
{
    std::fputs("usage: tilvern-rescomp compile SCRIPT OUT | names SCRIPT HEADER | attach EXECUTABLE ARCHIVE OUT\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string verb = argv[1];
    // The count includes the program name and the verb, so 4 means two operands. A known verb with
    // another count falls through to the usage line.
    if (verb == "compile" && argc == 4) {
        const ScriptResult result = compileScript(argv[2]);
        if (!result.error.empty()) {
            std::fprintf(stderr, "%s\n", result.error.c_str());
            return 1;
        }
        const std::vector<std::byte> bytes = serialiseArchive(result.archive);
        if (!writeBytes(argv[3], bytes)) {
            std::fprintf(stderr, "cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (verb == "names" && argc == 4) {
        const ScriptResult result = compileScript(argv[2]);
        if (!result.error.empty()) {
            std::fprintf(stderr, "%s\n", result.error.c_str());
            return 1;
        }
        const std::filesystem::path header = argv[3];
        // Only the bare file names are passed on, so the folders given on the command line do not
        // reach the header's text.
        const std::string text =
            idNamesHeader(result.names, header.filename().string(), std::filesystem::path(argv[2]).filename().string());
        // An unchanged header keeps its time, so a change to a picture or a
        // text rebuilds nothing that only reads the names.
        bool exists = false;
        const std::vector<std::byte> old = readBytes(header, exists);
        const auto same = [](std::byte b, char c) { return b == static_cast<std::byte>(c); };
        // The sizes are compared first because std::equal reads as many characters of text as old
        // has bytes.
        if (exists && old.size() == text.size() && std::equal(old.begin(), old.end(), text.begin(), same))
            return 0;
        if (!writeBytes(header, std::as_bytes(std::span(text.data(), text.size())))) {
            std::fprintf(stderr, "cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (verb == "attach" && argc == 5) {
        bool okExe = false;
        bool okArchive = false;
        const std::vector<std::byte> exe = readBytes(argv[2], okExe);
        const std::vector<std::byte> archive = readBytes(argv[3], okArchive);
        // The archive is parsed only as a check; the bytes attached below are those read from the
        // file.
        if (!okExe || !okArchive || !parseArchive(archive)) {
            std::fprintf(stderr, "cannot read %s or %s\n", argv[2], argv[3]);
            return 1;
        }
        if (!writeBytes(argv[4], attachArchive(exe, archive))) {
            std::fprintf(stderr, "cannot write %s\n", argv[4]);
            return 1;
        }
        // A file newly written through a stream has no execute permission, so it is granted here:
        // 0755.
        std::filesystem::permissions(argv[4], std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec);
        return 0;
    }
    return usage();
}

// files.cpp: files and folders on POSIX, with writes that never leave a half file behind.
#include "platform/common/common.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

// Every byte, through the short writes and interruptions a write may give.
bool writeAll(int fd, std::span<const std::byte> bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string();
}

bool isDirectory(const std::string& path)
{
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a line XDG_DOCUMENTS_DIR="$HOME/Documents".
std::optional<std::string> xdgDocuments(const std::string& home)
{
    std::string config;
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c)
        config = c;
    else if (!home.empty())
        config = home + "/.config";
    else
        return std::nullopt;
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        const size_t at = line.find(key);
        if (at == std::string::npos || line.find_first_not_of(" \t") != at)
            continue;
        std::string value = line.substr(at + key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return std::nullopt;
}

// Where a path's folder ends: "." for a bare name, "/" for a name at the root.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder whose owner took away every write permission is read-only by
// intent, and the superuser, whom permissions do not stop, respects that too.
bool folderTakesFiles(const std::string& folder)
{
    struct stat st{};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0222) != 0 &&
           ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The first part of the temporary files writeFileAtomically makes for path:
// ".NAME." and six random characters.
constexpr size_t randomPart = 6;
std::string temporaryPrefixFor(const std::string& path) { return nameOf(pathBeside(path, ".", ".", randomPart)); }

bool isRandomPart(std::string_view s)
{
    for (const char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Calls f(name) for every entry of folder but "." and "..".
template <typename F>
void forEachName(const std::string& folder, F f)
{
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(d);
    for (const std::string& name : names)
        f(name);
}

// Only a regular file of this user: a link or someone else's file of the
// same name is left alone.
void removeOwnFile(const std::string& path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        ::unlink(path.c_str());
}

} // namespace

std::string executablePath()
{
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        return {};
    return std::string(buffer, static_cast<size_t>(n));
}

std::optional<std::string> documentsFolder()
{
    const std::string home = homeFolder();
    if (const std::optional<std::string> xdg = xdgDocuments(home); xdg && isDirectory(*xdg))
        return xdg;
    if (!home.empty() && isDirectory(home + "/Documents"))
        return home + "/Documents";
    if (isDirectory(home))
        return home;
    return std::nullopt;
}

std::string dataFolder()
{
    // XDG base directories ignore a relative value.
    if (const char* d = std::getenv("XDG_DATA_HOME"); d && d[0] == '/')
        return d;
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.local/share";
}

std::optional<std::vector<std::string>> filesInFolder(std::string_view folder)
{
    const std::string f(folder);
    DIR* d = ::opendir(f.c_str());
    if (!d)
        return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        struct stat st{};
        if (name != "." && name != ".." && ::stat((f + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.push_back(name);
    }
    ::closedir(d);
    return names;
}

std::optional<int64_t> fileModifiedTime(std::string_view path)
{
    struct stat st{};
    if (::stat(std::string(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<int64_t>(st.st_mtime);
}

std::optional<std::string> configFolder()
{
    // XDG base directories ignore a relative value.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg);
    const std::string home = homeFolder();
    if (home.empty())
        return std::nullopt;
    return home + "/.config";
}

std::string temporaryFolder()
{
    const char* t = std::getenv("TMPDIR");
    if (t && *t && isDirectory(t))
        return t;
    return "/tmp";
}

std::optional<std::string> createTemporaryFile(std::string_view folder, std::string_view prefix)
{
    std::string name = std::string(folder) + "/" + std::string(prefix) + "XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data()); // creates the file with mode 0600
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    return std::string(buffer.data());
}

std::optional<std::vector<std::byte>> readFile(std::string_view path, size_t maxBytes)
{
    struct stat st{};
    const int fd = openRegularFile(std::string(path), st);
    if (fd < 0)
        return std::nullopt;
    std::vector<std::byte> bytes;
    // The size is only a hint: the file may change while it is read.
    bytes.reserve(std::min(static_cast<size_t>(std::max<off_t>(st.st_size, 0)), maxBytes));
    std::byte chunk[65536];
    while (bytes.size() < maxBytes) {
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, maxBytes - bytes.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return bytes;
}

bool writeFile(std::string_view path, std::span<const std::byte> bytes)
{
    const std::string target(path);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0 && writeAll(fd, bytes);
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    return ok;
}

bool writeFileAtomically(std::string_view path, std::span<const std::byte> bytes)
{
    const std::string target(path);
    const std::string folder = folderOf(target);
    if (!folderTakesFiles(folder))
        return false;
    std::optional<std::string> temporary = createTemporaryFile(folder, temporaryPrefixFor(target));
    if (!temporary)
        return false;
    const int fd = ::open(temporary->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = fd >= 0 && writeAll(fd, bytes);
    // The data must be on disk before the rename makes it the file.
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    // The file keeps its permissions (a private temporary file stays
    // private); a new one gets those of a plain new file, and so does one
    // replacing a link, which must not lend it a device's or another file's.
    if (ok) {
        struct stat old{};
        if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
            ::chmod(temporary->c_str(), old.st_mode & 07777);
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::chmod(temporary->c_str(), 0666 & ~mask);
        }
    }
    ok = ok && ::rename(temporary->c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary->c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool removeFile(std::string_view path) { return ::unlink(std::string(path).c_str()) == 0; }

bool renameFile(std::string_view from, std::string_view to)
{
    return ::rename(std::string(from).c_str(), std::string(to).c_str()) == 0;
}

std::string pathBeside(std::string_view path, std::string_view prefix, std::string_view suffix, size_t reserve)
{
    const std::string p(path);
    const size_t slash = p.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    std::string base = nameOf(p);
    const size_t room = NAME_MAX > prefix.size() + suffix.size() + reserve ? NAME_MAX - prefix.size() - suffix.size() - reserve : 0;
    if (base.size() > room) {
        // FNV-1a over the whole name: names that share their first part stay apart.
        uint32_t h = 2166136261u;
        for (const char c : base)
            h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
        char tag[10];
        std::snprintf(tag, sizeof tag, "~%08x", h);
        size_t keep = room > 9 ? room - 9 : 0;
        // Never in the middle of a UTF-8 character.
        while (keep > 0 && (static_cast<uint8_t>(base[keep]) & 0xC0) == 0x80)
            --keep;
        base = base.substr(0, keep) + tag;
    }
    return folder + std::string(prefix) + base + std::string(suffix);
}

bool canReplaceFile(std::string_view path)
{
    const std::string target(path);
    const std::string folder = folderOf(target);
    if (nameOf(target).size() > NAME_MAX || !folderTakesFiles(folder))
        return false;
    struct stat st{};
    if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return false;
    // The folder may still refuse (a read-only file system): ask it for the
    // very file a save would make first.
    const std::optional<std::string> probe = createTemporaryFile(folder, temporaryPrefixFor(target));
    if (!probe)
        return false;
    ::unlink(probe->c_str());
    return true;
}

void removeLeftoverWrites(std::string_view path)
{
    const std::string target(path);
    const std::string prefix = temporaryPrefixFor(target);
    const std::string folder = folderOf(target);
    forEachName(folder, [&](const std::string& name) {
        if (name.size() == prefix.size() + randomPart && name.compare(0, prefix.size(), prefix) == 0 &&
            isRandomPart(std::string_view(name).substr(prefix.size())))
            removeOwnFile(folder + "/" + name);
    });
}

std::optional<std::string> createScratchFile(std::string_view folder, std::string_view prefix)
{
    return createTemporaryFile(folder, std::string(prefix) + std::to_string(::getpid()) + "-");
}

void removeLeftoverScratchFiles(std::string_view folder, std::string_view prefix)
{
    const std::string f(folder);
    forEachName(f, [&](const std::string& name) {
        if (name.compare(0, prefix.size(), prefix) != 0)
            return;
        size_t end = prefix.size();
        while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])))
            ++end;
        if (end == prefix.size() || end - prefix.size() > 9 || end >= name.size() || name[end] != '-')
            return;
        const auto pid = static_cast<pid_t>(std::stol(name.substr(prefix.size(), end - prefix.size())));
        // A process that still runs (or runs as another user) keeps its files.
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM)
            return;
        removeOwnFile(f + "/" + name);
    });
}

bool createDirectory(std::string_view path)
{
    const std::string p(path);
    if (::mkdir(p.c_str(), 0777) == 0)
        return true;
    return errno == EEXIST && isDirectory(p);
}

bool fileExists(std::string_view path)
{
    struct stat st{};
    return ::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace common

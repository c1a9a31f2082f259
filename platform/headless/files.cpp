// files.cpp: the files of the shared POSIX code, with a settable documents folder and program path, and writes that fail on purpose.
#include "platform/headless/state.h"

#include "platform/common/common.h"

using namespace headless::detail;

// Answers the platform's file and folder calls by handing most of them to the common:: code, while
// the shared Backend record overrides some answers and notes what was done. The headless:: setters
// at the end store the folders and the program path, and each lookup reads them afresh, so a
// setting has to be made before the call it should affect. The two whole-file writers share one
// countdown of forced failures and one log. Locks that were obtained stay listed in the Backend
// until they are released.
std::string executablePath()
{
    const Backend& b = backend();
    return b.executable ? *b.executable : common::executablePath();
}

// The system lookup wins over a stored folder while systemDocuments is set. Otherwise the stored
// value is returned as it is, so nullopt reaches the caller as "no documents folder".
std::optional<std::string> documentsFolder()
{
    const Backend& b = backend();
    if (b.systemDocuments)
        return common::documentsFolder();
    return b.documents;
}

// With no folder set the answer is an empty string, without asking the system, unlike
// temporaryFolder() and executablePath().
std::string dataFolder()
{
    const Backend& b = backend();
    return b.data ? *b.data : std::string();
}

std::optional<std::vector<std::string>> filesInFolder(std::string_view folder) { return common::filesInFolder(folder); }

std::optional<int64_t> fileModifiedTime(std::string_view path) { return common::fileModifiedTime(path); }

std::optional<std::string> configFolder() { return backend().config; }

std::string temporaryFolder()
{
    const Backend& b = backend();
    return b.temporary ? *b.temporary : common::temporaryFolder();
}

std::optional<std::string> createTemporaryFile(std::string_view folder, std::string_view prefix)
{
    return common::createTemporaryFile(folder, prefix);
}

std::optional<std::vector<std::byte>> readFile(std::string_view path, size_t maxBytes)
{
    return common::readFile(path, maxBytes);
}

// The failure countdown is shared with writeFile(): after failNextWrites(2), one call of each
// fails and the third write reaches the disk.
bool writeFileAtomically(std::string_view path, std::span<const std::byte> bytes)
{
    Backend& b = backend();
    bool ok = false;
    if (b.failWrites > 0)
        --b.failWrites; // fails as a full disk would, before the file is replaced
    else
        ok = common::writeFileAtomically(path, bytes);
    // Logged after the attempt so that ok holds the real outcome. Forced failures are logged too,
    // with the size that was asked for.
    b.writes.push_back({std::string(path), bytes.size(), ok});
    return ok;
}

bool writeFile(std::string_view path, std::span<const std::byte> bytes)
{
    Backend& b = backend();
    bool ok = false;
    if (b.failWrites > 0)
        --b.failWrites; // fails as a full disk would, before anything is written
    else
        ok = common::writeFile(path, bytes);
    b.writes.push_back({std::string(path), bytes.size(), ok});
    return ok;
}

bool removeFile(std::string_view path) { return common::removeFile(path); }

bool createDirectory(std::string_view path) { return common::createDirectory(path); }

bool fileExists(std::string_view path) { return common::fileExists(path); }

bool renameFile(std::string_view from, std::string_view to) { return common::renameFile(from, to); }

std::string pathBeside(std::string_view path, std::string_view prefix, std::string_view suffix, size_t reserve)
{
    return common::pathBeside(path, prefix, suffix, reserve);
}

bool canReplaceFile(std::string_view path) { return common::canReplaceFile(path); }

void removeLeftoverWrites(std::string_view path) { common::removeLeftoverWrites(path); }

std::optional<std::string> createScratchFile(std::string_view folder, std::string_view prefix)
{
    return common::createScratchFile(folder, prefix);
}

void removeLeftoverScratchFiles(std::string_view folder, std::string_view prefix)
{
    common::removeLeftoverScratchFiles(folder, prefix);
}

LockResult takeLock(std::string_view path)
{
    const LockResult r = common::takeLock(path);
    // Only a lock really obtained is listed; any other result leaves the list as it was.
    if (r == LockResult::held)
        backend().locks.push_back(std::string(path));
    return r;
}

void releaseLock(std::string_view path)
{
    common::releaseLock(path);
    // Removes every entry equal to path, and does nothing when there is none. The comparison is by
    // exact text, so release with the same spelling that was given to takeLock().
    std::erase(backend().locks, std::string(path));
}

bool activateLockHolder(std::string_view path) { return common::activateLockHolder(path); }

void reportLine(std::string_view line) { backend().reported.emplace_back(line); }

void headless::setDocumentsFolder(std::optional<std::string> folder)
{
    Backend& b = backend();
    // Without this an earlier useSystemDocumentsFolder() would keep hiding the folder stored here.
    b.systemDocuments = false;
    b.documents = std::move(folder);
}

void headless::setConfigFolder(std::optional<std::string> folder) { backend().config = std::move(folder); }

void headless::useSystemDocumentsFolder() { backend().systemDocuments = true; }

void headless::setDataFolder(std::optional<std::string> folder) { backend().data = std::move(folder); }

void headless::setTemporaryFolder(std::string folder) { backend().temporary = std::move(folder); }

void headless::setExecutablePath(std::string path) { backend().executable = std::move(path); }

// Sets the countdown rather than adding to it, so 0 or a negative n cancels failures still
// pending.
void headless::failNextWrites(int n) { backend().failWrites = n > 0 ? n : 0; }

// The reference is to the live log: later writes append to it and may move its elements, so copy a
// record that must outlast the next write.
const std::vector<headless::WriteRecord>& headless::writeLog() { return backend().writes; }

const std::vector<std::string>& headless::reportedLines() { return backend().reported; }

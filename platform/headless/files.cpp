// files.cpp: the files of the shared POSIX code, with a settable documents folder and program path, and writes that fail on purpose.
#include "platform/headless/state.h"

#include "platform/common/common.h"

using namespace headless::detail;

std::string executablePath()
{
    const Backend& b = backend();
    return b.executable ? *b.executable : common::executablePath();
}

std::optional<std::string> documentsFolder()
{
    const Backend& b = backend();
    if (b.systemDocuments)
        return common::documentsFolder();
    return b.documents;
}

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

bool writeFileAtomically(std::string_view path, std::span<const std::byte> bytes)
{
    Backend& b = backend();
    bool ok = false;
    if (b.failWrites > 0)
        --b.failWrites; // fails as a full disk would, before the file is replaced
    else
        ok = common::writeFileAtomically(path, bytes);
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

void headless::setDocumentsFolder(std::optional<std::string> folder)
{
    Backend& b = backend();
    b.systemDocuments = false;
    b.documents = std::move(folder);
}

void headless::useSystemDocumentsFolder() { backend().systemDocuments = true; }

void headless::setTemporaryFolder(std::string folder) { backend().temporary = std::move(folder); }

void headless::setExecutablePath(std::string path) { backend().executable = std::move(path); }

void headless::failNextWrites(int n) { backend().failWrites = n > 0 ? n : 0; }

const std::vector<headless::WriteRecord>& headless::writeLog() { return backend().writes; }

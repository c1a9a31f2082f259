// library.cpp: lists, adds, renames and deletes the puzzle files of the library folder, with their saved games.
#include "model/library.h"

#include "model/savedGame.h"
#include "platform/platform.h"

#include <algorithm>
#include <climits>

namespace {

std::string folderOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// The program's name the saved game is called after: the file name without
// its extension (only if it has one), as for the executable.
std::string programName(std::string_view path)
{
    const size_t slash = path.rfind('/');
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

std::optional<PuzzleFile> readListedFile(std::string_view path)
{
    const std::optional<std::vector<std::byte>> bytes = readFile(path, maxPuzzleFileBytes + 1);
    if (!bytes || bytes->size() > maxPuzzleFileBytes)
        return std::nullopt;
    PuzzleFile f = readPuzzleFile(*bytes);
    if (f.error != PuzzleFileError::none)
        return std::nullopt;
    return f;
}

} // namespace

std::string libraryFolder()
{
    const std::string data = dataFolder();
    return data.empty() ? std::string() : data + "/tilvern/puzzles";
}

double puzzleProgress(int32_t pieces, int32_t groups)
{
    if (pieces <= 1)
        return 1.0;
    const int32_t g = std::clamp(groups, 1, pieces);
    return static_cast<double>(pieces - g) / static_cast<double>(pieces - 1);
}

SavedGameSlot savedGameSlot(std::string_view documents, std::string_view programPath, const PuzzleSpec& spec)
{
    SavedGameSlot slot;
    slot.folder = folderOf(programPath);
    const std::string name = programName(programPath);
    // A folder the name test would refuse is never stored.
    if (slot.folder.size() > savedGameFolderLimit)
        return slot;
    const std::string folder = std::string(documents) + "/Tilvern";
    uint32_t h = savedGameHash(slot.folder);
    // Each taken name belongs to another puzzle or folder; the first free one is ours.
    for (int attempt = 0; attempt < 65536; ++attempt, ++h) {
        const std::string path = folder + "/" + name + savedGameSuffix(h) + ".sav";
        if (path.size() >= PATH_MAX)
            return slot;
        // The name test needs the folder and the description only.
        const std::optional<std::vector<std::byte>> file = readFile(path, 4 + savedGameFolderLimit + puzzleSpecBytes);
        if (!file) {
            slot.path = path;
            return slot;
        }
        if (savedGameMatches(*file, slot.folder, spec)) {
            slot.path = path;
            slot.exists = true;
            return slot;
        }
    }
    return slot;
}

std::optional<SavedProgress> savedProgress(std::span<const std::byte> savedGame, const PuzzleSpec& spec)
{
    SavedGameTarget target;
    target.spec = spec;
    target.pieceCount = static_cast<int32_t>(spec.columns) * static_cast<int32_t>(spec.rows);
    LoadedGame loaded;
    if (checkSavedGame(savedGame, target, loaded) != LoadError::none)
        return std::nullopt;
    SavedProgress p;
    p.pieces = target.pieceCount;
    // A group is named by one of its pieces: the distinct names are the groups.
    std::vector<bool> named(loaded.pieces.size(), false);
    for (const SavedPiece& piece : loaded.pieces) {
        const auto g = static_cast<size_t>(piece.group);
        if (g < named.size() && !named[g]) {
            named[g] = true;
            ++p.groups;
        }
    }
    p.playedMs = loaded.state.elapsedMs;
    p.progress = puzzleProgress(p.pieces, p.groups);
    return p;
}

LibraryListing listLibrary(std::string_view folder, const std::optional<std::string>& documents)
{
    LibraryListing listing;
    const std::optional<std::vector<std::string>> names = filesInFolder(folder);
    if (!names)
        return listing;
    for (const std::string& file : *names) {
        if (file.front() == '.' || !isPuzzleFilePath(file))
            continue;
        const std::string path = std::string(folder) + "/" + file;
        const std::optional<PuzzleFile> f = readListedFile(path);
        if (!f) {
            listing.notPuzzles.push_back(path);
            continue;
        }
        LibraryEntry e;
        e.path = path;
        e.name = f->name;
        e.spec = f->carried.spec;
        e.picture = f->carried.picture;
        e.pieces = static_cast<int32_t>(e.spec.columns) * static_cast<int32_t>(e.spec.rows);
        if (documents) {
            const SavedGameSlot slot = savedGameSlot(*documents, path, e.spec);
            if (slot.exists) {
                e.savedGamePath = slot.path;
                if (const std::optional<std::vector<std::byte>> game =
                        readFile(slot.path, savedGameLargestFile(e.pieces)))
                    e.played = savedProgress(*game, e.spec);
                e.lastPlayed = fileModifiedTime(slot.path);
            }
        }
        listing.puzzles.push_back(std::move(e));
    }
    std::sort(listing.puzzles.begin(), listing.puzzles.end(), [](const LibraryEntry& a, const LibraryEntry& b) {
        return a.name != b.name ? a.name < b.name : a.path < b.path;
    });
    std::sort(listing.notPuzzles.begin(), listing.notPuzzles.end());
    return listing;
}

std::vector<std::byte> libraryPicture(const LibraryEntry& entry)
{
    std::optional<PuzzleFile> f = readListedFile(entry.path);
    if (!f || f->carried.spec != entry.spec)
        return {};
    return std::move(f->picture);
}

std::string freePuzzlePath(std::string_view folder, std::string_view name)
{
    for (int n = 1; n < 1000; ++n) {
        const std::string path = std::string(folder) + "/" + std::string(name) +
                                 (n == 1 ? std::string() : " (" + std::to_string(n) + ")") + std::string(puzzleFileExtension);
        if (!fileExists(path))
            return path;
    }
    return {};
}

namespace {

// Every folder on the way to folder, as `mkdir -p` makes them: a new
// account has no data folder yet.
bool createFolders(std::string_view folder)
{
    for (size_t slash = folder.find('/', 1); slash != std::string_view::npos; slash = folder.find('/', slash + 1))
        createDirectory(folder.substr(0, slash));
    return createDirectory(folder);
}

} // namespace

AddedPuzzle addPuzzle(std::string_view folder, std::string_view name, const PuzzleSpec& spec, std::span<const std::byte> jpeg)
{
    AddedPuzzle added;
    if (!validPuzzleName(name)) {
        added.error = LibraryError::badName;
        return added;
    }
    if (folder.empty() || !createFolders(folder)) {
        added.error = LibraryError::noFolder;
        return added;
    }
    const std::string path = freePuzzlePath(folder, name);
    // writeFileAtomically leaves the old file, here none, on any failure.
    if (path.empty() || !writeFileAtomically(path, puzzleFileBytes(name, spec, jpeg))) {
        added.error = LibraryError::cannotWrite;
        return added;
    }
    added.path = path;
    return added;
}

AddedPuzzle renamePuzzle(const LibraryEntry& entry, std::string_view newName, const std::optional<std::string>& documents)
{
    AddedPuzzle renamed;
    const auto fail = [&](LibraryError e) {
        renamed.error = e;
        return renamed;
    };
    if (!validPuzzleName(newName))
        return fail(LibraryError::badName);
    std::optional<std::vector<std::byte>> bytes = readFile(entry.path, maxPuzzleFileBytes + 1);
    const PuzzleFile f = bytes ? readPuzzleFile(*bytes) : PuzzleFile{PuzzleFileError::notPuzzleFile, {}, {}, {}};
    if (f.error != PuzzleFileError::none || f.carried.spec != entry.spec)
        return fail(LibraryError::notPuzzleFile);
    const std::string folder = folderOf(entry.path);
    const std::string to = programName(entry.path) == newName ? entry.path : freePuzzlePath(folder, newName);
    if (to.empty())
        return fail(LibraryError::cannotWrite);
    // The new file is whole before the old one goes; then the saved game
    // moves to the name the new file's game is looked for under.
    if (!writeFileAtomically(to, puzzleFileBytes(newName, f.carried.spec, f.picture)))
        return fail(LibraryError::cannotWrite);
    if (to != entry.path) {
        if (documents) {
            const SavedGameSlot old = savedGameSlot(*documents, entry.path, entry.spec);
            const SavedGameSlot now = savedGameSlot(*documents, to, entry.spec);
            if (old.exists && !now.exists && !now.path.empty() && !renameFile(old.path, now.path)) {
                removeFile(to);
                return fail(LibraryError::cannotWrite);
            }
        }
        removeFile(entry.path);
    }
    renamed.path = to;
    return renamed;
}

LibraryError deletePuzzle(const LibraryEntry& entry)
{
    // The saved game first: a puzzle left without its game can be played
    // afresh, a game left without its puzzle would only take up room.
    if (!entry.savedGamePath.empty() && fileExists(entry.savedGamePath) && !removeFile(entry.savedGamePath))
        return LibraryError::cannotRemove;
    if (!removeFile(entry.path))
        return LibraryError::cannotRemove;
    return LibraryError::none;
}

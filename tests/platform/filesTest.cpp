// filesTest.cpp: atomic writes that keep the old file on failure, temporary files and the documents folder lookup.
#include "tests/platform/testSupport.h"

#include "platform/common/common.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<std::byte> bytesOf(std::string_view text)
{
    std::vector<std::byte> out;
    for (const char c : text)
        out.push_back(static_cast<std::byte>(c));
    return out;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                out.emplace_back(e->d_name);
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void removeTree(const std::string& path)
{
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        chmod(path.c_str(), 0700);
        for (const std::string& name : namesIn(path))
            removeTree(path + "/" + name);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// A fresh folder under the temporary folder, removed with the test.
class Files : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        std::string pattern = common::temporaryFolder() + "/platformTest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        removeTree(folder);
        HeadlessTest::TearDown();
    }
    std::string folder;
};

TEST_F(Files, AFailedWriteLeavesTheOldFile)
{
    const std::string path = folder + "/game.sav";
    ASSERT_TRUE(writeFileAtomically(path, bytesOf("old contents")));
    headless::failNextWrites(2);
    EXPECT_FALSE(writeFileAtomically(path, bytesOf("new")));
    EXPECT_FALSE(writeFileAtomically(path, bytesOf("newer")));
    EXPECT_EQ(readFile(path), bytesOf("old contents"));
    EXPECT_TRUE(writeFileAtomically(path, bytesOf("newest")));
    EXPECT_EQ(readFile(path), bytesOf("newest"));
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"game.sav"});
    const std::vector<headless::WriteRecord>& log = headless::writeLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_TRUE(log[0].ok);
    EXPECT_FALSE(log[1].ok);
    EXPECT_EQ(log[2].bytes, 5u);
    EXPECT_TRUE(log[3].ok);
}

TEST_F(Files, APlainWriteReplacesTheContentsAndKeepsThePermissions)
{
    const std::optional<std::string> path = createTemporaryFile(folder, "jss");
    ASSERT_TRUE(path);
    ASSERT_TRUE(writeFile(*path, bytesOf("a longer first contents")));
    EXPECT_TRUE(writeFile(*path, bytesOf("second")));
    EXPECT_EQ(readFile(*path), bytesOf("second"));
    struct stat status {};
    ASSERT_EQ(::stat(path->c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // A new file, and one in a folder that is not there.
    EXPECT_TRUE(writeFile(folder + "/new", bytesOf("new")));
    EXPECT_EQ(readFile(folder + "/new"), bytesOf("new"));
    EXPECT_FALSE(writeFile(folder + "/missing/file", bytesOf("data")));
    headless::failNextWrites(1);
    EXPECT_FALSE(writeFile(folder + "/new", bytesOf("refused")));
    EXPECT_EQ(readFile(folder + "/new"), bytesOf("new"));
    const std::vector<headless::WriteRecord>& log = headless::writeLog();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_FALSE(log[3].ok);
    EXPECT_FALSE(log[4].ok);
    EXPECT_EQ(log[4].bytes, 7u);
}

TEST_F(Files, AnAtomicWriteOverALinkMakesAPlainFileOfItsOwn)
{
    // A link at the path, to a device or to someone's private file, is
    // replaced, never written through, and lends the new file no permissions.
    const std::string secret = folder + "/secret";
    ASSERT_TRUE(writeFileAtomically(secret, bytesOf("private")));
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const char* target : {"/dev/zero", "secret"}) {
        SCOPED_TRACE(target);
        const std::string path = folder + "/game.sav";
        ::unlink(path.c_str());
        ASSERT_EQ(::symlink(target, path.c_str()), 0);
        EXPECT_TRUE(writeFileAtomically(path, bytesOf("game")));
        struct stat status {};
        ASSERT_EQ(::lstat(path.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0666u & ~mask);
    }
    EXPECT_EQ(readFile(secret), bytesOf("private"));
}

TEST_F(Files, AWriteThatTheSystemRefusesLeavesNothingBehind)
{
    // Renaming onto a folder fails after the data was written.
    const std::string blocked = folder + "/blocked";
    ASSERT_TRUE(createDirectory(blocked));
    EXPECT_TRUE(createDirectory(blocked)); // an existing folder is no error
    EXPECT_FALSE(writeFileAtomically(blocked, bytesOf("data")));
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"blocked"});
    EXPECT_FALSE(writeFileAtomically(folder + "/missing/file", bytesOf("data")));
    EXPECT_FALSE(readFile(folder + "/missing/file"));
    EXPECT_FALSE(fileExists(blocked)); // a folder is not a file
}

TEST_F(Files, OnlyARegularFileIsReadAndNeverBeyondTheLimit)
{
    const std::string plain = folder + "/game.sav";
    ASSERT_TRUE(writeFileAtomically(plain, bytesOf("0123456789")));
    const std::string fifo = folder + "/fifo.sav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Should a read block in open on the FIFO, a writer coming and going
    // after a while lets the test end with a failure instead of hanging.
    std::mutex m;
    std::condition_variable done;
    bool finished = false;
    std::thread unblock([&] {
        std::unique_lock lock(m);
        if (!done.wait_for(lock, std::chrono::seconds(3), [&] { return finished; })) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    });
    struct Case {
        const char* name;
        std::string path;
        size_t limit;
        std::optional<std::vector<std::byte>> expected;
    };
    const Case cases[] = {
        {"whole file", plain, SIZE_MAX, bytesOf("0123456789")},
        {"cut at the limit", plain, 4, bytesOf("0123")},
        {"a FIFO", fifo, SIZE_MAX, std::nullopt},
        {"a device without end", "/dev/zero", 1 << 20, std::nullopt},
        {"a folder", folder, SIZE_MAX, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readFile(c.path, c.limit), c.expected);
    }
    {
        std::lock_guard lock(m);
        finished = true;
    }
    done.notify_one();
    unblock.join();
}

// The superuser ignores folder permissions, so as the superuser the test
// runs as the unprivileged "nobody" (user 65534) for its duration.
class UnprivilegedUser {
public:
    UnprivilegedUser()
    {
        if (geteuid() == 0)
            switched = seteuid(65534) == 0;
    }
    ~UnprivilegedUser()
    {
        if (switched && seteuid(0) != 0)
            std::abort();
    }
    UnprivilegedUser(const UnprivilegedUser&) = delete;
    UnprivilegedUser& operator=(const UnprivilegedUser&) = delete;
    bool switched = false;
};

TEST_F(Files, AReadOnlyFolderKeepsItsFile)
{
    const std::string sub = folder + "/ro";
    ASSERT_TRUE(createDirectory(sub));
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        ASSERT_EQ(chown(sub.c_str(), 65534, 65534), 0);
    }
    bool skipped = false;
    {
        UnprivilegedUser user;
        const std::string path = sub + "/game.sav";
        ASSERT_TRUE(writeFileAtomically(path, bytesOf("kept")));
        ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
        if (faccessat(AT_FDCWD, sub.c_str(), W_OK, AT_EACCESS) == 0) {
            skipped = true;
        } else {
            EXPECT_FALSE(writeFileAtomically(path, bytesOf("replaced")));
            EXPECT_EQ(readFile(path), bytesOf("kept"));
            EXPECT_EQ(namesIn(sub), std::vector<std::string>{"game.sav"});
        }
        chmod(sub.c_str(), 0755);
    }
    if (skipped)
        GTEST_SKIP() << "no user here that folder permissions apply to";
}

TEST_F(Files, TemporaryFilesAreNewPrivateAndNamedByPrefix)
{
    const std::optional<std::string> a = createTemporaryFile(folder, "jss");
    const std::optional<std::string> b = createTemporaryFile(folder, "jss");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    for (const std::string& p : {*a, *b}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(p.rfind(folder + "/jss", 0), 0u);
        struct stat st{};
        ASSERT_EQ(stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 0);
    }
    EXPECT_TRUE(removeFile(*a));
    EXPECT_FALSE(fileExists(*a));
    EXPECT_FALSE(removeFile(*a));
    EXPECT_FALSE(createTemporaryFile(folder + "/missing", "jss"));
    headless::setTemporaryFolder(folder);
    EXPECT_EQ(temporaryFolder(), folder);
}

// Sets environment variables for one test and puts them back afterwards.
class Environment {
public:
    void set(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    ~Environment()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(Files, TheDocumentsFolderComesFromUserDirsThenDocumentsThenHome)
{
    const std::string home = folder + "/home";
    const std::string config = folder + "/config";
    ASSERT_TRUE(createDirectory(home));
    ASSERT_TRUE(createDirectory(config));
    Environment env;
    env.set("HOME", home);
    env.set("XDG_CONFIG_HOME", config);
    headless::useSystemDocumentsFolder();

    // Only the home folder exists.
    EXPECT_EQ(documentsFolder(), std::optional<std::string>(home));
    // $HOME/Documents when it exists.
    ASSERT_TRUE(createDirectory(home + "/Documents"));
    EXPECT_EQ(documentsFolder(), std::optional<std::string>(home + "/Documents"));
    // The XDG setting wins when its folder exists.
    {
        std::ofstream dirs(config + "/user-dirs.dirs");
        dirs << "# written by the test\n"
             << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
             << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    }
    EXPECT_EQ(documentsFolder(), std::optional<std::string>(home + "/Documents"));
    ASSERT_TRUE(createDirectory(home + "/Dokumente"));
    EXPECT_EQ(documentsFolder(), std::optional<std::string>(home + "/Dokumente"));
    // No home at all: no documents folder, so nothing is saved.
    env.set("HOME", folder + "/nobody");
    EXPECT_EQ(documentsFolder(), std::nullopt);

    // Tests point the folder wherever they like; by default there is none.
    headless::setDocumentsFolder(folder);
    EXPECT_EQ(documentsFolder(), std::optional<std::string>(folder));
    headless::reset();
    EXPECT_EQ(documentsFolder(), std::nullopt);
}

TEST_F(Files, LongNamesStayWithinTheFileNameLimit)
{
    // A saved game's temporary name is eight bytes longer than its own:
    // from a 248-byte name on it would pass the 255-byte limit.
    for (const size_t length : {240u, 247u, 248u, 255u}) {
        SCOPED_TRACE(length);
        const std::string path = folder + "/" + std::string(length - 4, 'n') + ".sav";
        EXPECT_TRUE(writeFileAtomically(path, bytesOf("game")));
        EXPECT_EQ(readFile(path), bytesOf("game"));
        EXPECT_EQ(namesIn(folder).size(), 1u) << "only the file itself is left";
        removeFile(path);
    }
    struct Case {
        const char* name;
        std::string base;
        size_t reserve;
    };
    std::string utf8;
    for (int i = 0; i < 130; ++i)
        utf8 += "\xC3\xA9"; // é, two bytes each
    const Case cases[] = {{"short", "game.sav", 6}, {"at the limit", std::string(255 - 8 - 6, 'x'), 6},
                          {"long", std::string(250, 'x'), 6}, {"two-byte characters", utf8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string beside = pathBeside(folder + "/" + c.base, ".", ".", c.reserve);
        ASSERT_EQ(beside.rfind(folder + "/.", 0), 0u);
        const std::string name = beside.substr(folder.size() + 1);
        EXPECT_LE(name.size() + c.reserve, 255u);
        if (c.base.size() + 2 + c.reserve <= 255) {
            EXPECT_EQ(name, "." + c.base + ".");
        } else {
            // Cut, never inside a character, and told apart from a name that shares the first part.
            const auto last = static_cast<unsigned char>(name[name.find('~') - 1]);
            EXPECT_TRUE(last < 0x80 || (last & 0xC0) == 0x80) << name;
            const std::string other = pathBeside(folder + "/" + c.base + "y", ".", ".", c.reserve);
            EXPECT_NE(beside, other);
        }
    }
}

TEST_F(Files, WhetherAFileCanBeReplacedIsKnownBeforeWriting)
{
    ASSERT_TRUE(createDirectory(folder + "/ok"));
    ASSERT_TRUE(createDirectory(folder + "/readOnly"));
    ASSERT_EQ(chmod((folder + "/readOnly").c_str(), 0555), 0);
    ASSERT_TRUE(writeFile(folder + "/plain", bytesOf("a file")));
    ASSERT_TRUE(createDirectory(folder + "/ok/folder.sav"));
    struct Case {
        const char* name;
        std::string path;
        bool replaceable;
    };
    const Case cases[] = {
        {"a new file", folder + "/ok/game.sav", true},
        {"a read-only folder", folder + "/readOnly/game.sav", false},
        {"a plain file for a folder", folder + "/plain/game.sav", false},
        {"a folder at the path", folder + "/ok/folder.sav", false},
        {"a missing folder", folder + "/missing/game.sav", false},
        {"a name past the limit", folder + "/ok/" + std::string(252, 'n') + ".sav", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canReplaceFile(c.path), c.replaceable);
        // The write itself agrees, and the check leaves nothing behind.
        EXPECT_EQ(writeFileAtomically(c.path, bytesOf("game")), c.replaceable);
    }
    EXPECT_EQ(namesIn(folder + "/readOnly"), std::vector<std::string>{});
    EXPECT_EQ(namesIn(folder + "/ok"), (std::vector<std::string>{"folder.sav", "game.sav"}));
    chmod((folder + "/readOnly").c_str(), 0755);
}

TEST_F(Files, LeftoversOfKilledWritesAndEndedProcessesGo)
{
    // A process that has ended: its id is free (and unlikely to be reused within the test).
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string ended = std::to_string(child);
    const std::string self = std::to_string(getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {".game.sav.Ab12Cd", true},   // a killed save of this game
        {".game.sav.lock", false},    // the game's lock
        {".game.sav.Ab12C", false},   // not what a save makes
        {".other.sav.Ab12Cd", false}, // another game's
        {"game.sav", false},
        {"jss" + ended + "-Xy34Zw", true},                 // an ended program's scratch file
        {"jss" + ended + "-Xy34Zw.partial-" + ended + "-0", true}, // and what it was writing
        {"jss" + self + "-Qr56St", false},                 // this program's
        {"jss1-Qr56St", false},                            // a running program's
        {"jss-Qr56St", false},
        {"jssQr56St", false},
    };
    const std::string game = folder + "/game.sav";
    for (const Case& c : cases)
        ASSERT_TRUE(writeFile(folder + "/" + c.name, bytesOf("x")));
    removeLeftoverWrites(game);
    removeLeftoverScratchFiles(folder, "jss");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileExists(folder + "/" + c.name), !c.removed);
    }
    // Scratch files carry their process, and are private.
    const std::optional<std::string> scratch = createScratchFile(folder, "jss");
    ASSERT_TRUE(scratch);
    EXPECT_EQ(scratch->rfind(folder + "/jss" + self + "-", 0), 0u);
    struct stat st{};
    ASSERT_EQ(stat(scratch->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

} // namespace

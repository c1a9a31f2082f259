// qtProgram.cpp: starting and stopping the whole program on the Qt backend in a scratch home.
#include "tests/shellQt/qtProgram.h"

#include "platform/platform.h"
#include "platform/qt/testing.h"
#include "shell/shell.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

// Brings the whole program up inside a scratch home and takes it down again, so that several tests
// can do so in one process. The constructor redirects the environment, start() resets the state,
// installs the test archive and runs the startup, and stop() closes the main window through the
// message loop. The scratch folder outlives stop(), so a second start() finds what the first run
// stored. runInProgramLoop() parks its steps where a timer's window procedure picks them up.
ResourceArchive testArchive()
{
    std::ifstream in(TILVERN_TEST_ARCHIVE, std::ios::binary);
    const std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    for (size_t i = 0; i < chars.size(); ++i)
        bytes[i] = static_cast<std::byte>(chars[i]);
    std::optional<ResourceArchive> archive = parseArchive(bytes);
    return archive ? std::move(*archive) : ResourceArchive{};
}

namespace {

// Copies the value, as a later setenv may invalidate the pointer from getenv; nullopt records that
// the variable was not set.
std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void restoreEnvironment(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

} // namespace

QtProgram::QtProgram() : home_(environment("HOME")), temporary_(environment("TMPDIR"))
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tilvern-qt-program-XXXXXX").string();
    // mkdtemp replaces the X's in place. On failure scratch stays empty and the environment
    // untouched.
    if (!mkdtemp(pattern.data()))
        return;
    scratch = pattern;
    std::filesystem::create_directories(scratch / "Documents");
    std::filesystem::create_directories(scratch / "tmp");
    setenv("HOME", scratch.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
}

QtProgram::~QtProgram()
{
    // Must come first, while HOME still points into the scratch folder.
    stop();
    restoreEnvironment("HOME", home_);
    restoreEnvironment("TMPDIR", temporary_);
    std::error_code ignored;
    if (!scratch.empty())
        std::filesystem::remove_all(scratch, ignored);
}

bool QtProgram::start(LanguageId language)
{
    resetProgramState();
    installResources(testArchive(), language);
    if (startProgram())
        return false;
    qtTesting::processEvents();
    return true;
}

void QtProgram::stop()
{
    const WindowId main = theGame().shell.mainWindow;
    // The window is already gone after runInProgramLoop() or an earlier stop(); then only the
    // state is reset.
    if (windowExists(main)) {
        // Through the loop, which ends with the quit that the closing posts.
        Message close;
        close.kind = MessageKind::close;
        postMessage(main, close);
        runMessageLoop(theShell().accelerators);
    }
    resetProgramState();
}

namespace {

std::function<void()>& loopSteps()
{
    static std::function<void()> s;
    return s;
}

intptr_t stepsProc(WindowId window, const Message& m)
{
    if (m.kind == MessageKind::timer) {
        // Killed before the steps run: they may process events themselves, and another tick would
        // start them again from within.
        killTimer(window, 1);
        loopSteps()();
        destroyWindow(window);
        Message close;
        close.kind = MessageKind::close;
        postMessage(theGame().shell.mainWindow, close);
        return 0;
    }
    return defaultWindowProc(window, m);
}

} // namespace

void runInProgramLoop(std::function<void()> steps)
{
    loopSteps() = std::move(steps);
    WindowSpec spec;
    spec.style = WindowStyle::popup;
    spec.rect = {0, 0, 1, 1};
    spec.proc = stepsProc;
    const WindowId runner = createWindow(spec);
    // The steps do not run in this case, so the caller's results keep their initial values.
    if (runner == noWindow)
        return;
    setTimer(runner, 1, 10);
    runMessageLoop(theShell().accelerators);
}

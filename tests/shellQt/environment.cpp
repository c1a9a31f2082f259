// environment.cpp: the one application object the shell's tests on the Qt backend run in.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class QtPlatform : public ::testing::Environment {
public:
    void SetUp() override
    {
        // No display is needed, also when the program is run by hand.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // The toolkit keeps argc and argv for the whole run.
        static int argc = 1;
        static char name[] = "shellQtTests";
        static char* argv[] = {name, nullptr};
        initialisePlatform(argc, argv);
    }
};

// Registered before main runs; gtest owns and deletes it.
[[maybe_unused]] const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new QtPlatform);

} // namespace

// LeakSanitizer in the sanitizer build: the print support plugin loads
// libcups, whose thread-local storage crashes the tracer, so that storage is
// not scanned; what the libraries keep for the life of the process is theirs.
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options()
{
    return "use_tls=0";
}

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libcups.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libpulse.so\n";
}

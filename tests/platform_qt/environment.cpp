// environment.cpp: the one application object every test program on the Qt backend runs in.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class QtPlatform : public ::testing::Environment {
public:
    void SetUp() override
    {
        // No display is needed, also when a program is run by hand.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // The toolkit keeps argc and argv for the whole run.
        static int argc = 1;
        static char name[] = "tilvernQtTests";
        static char* argv[] = {name, nullptr};
        initialisePlatform(argc, argv);
    }
};

// Registered before main runs; gtest owns and deletes it.
[[maybe_unused]] const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new QtPlatform);

} // namespace

// LeakSanitizer reads these when the tests run in the sanitizer build.
// Scanning thread-local storage crashes its tracer once the print support
// plugin (and with it libcups) is loaded, so that storage is not scanned;
// this can only report more, never hide a leak of ours. What the libraries
// then show as lost is theirs, kept in their thread-local state or caches
// for the life of the process. Only libraries are named, never our code.
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options()
{
    return "use_tls=0";
}

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:ld-linux-x86-64.so\n"
           "leak:libcups.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libpulse.so\n";
}

// environment.cpp: the one application object every test of the Qt backend runs in.
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace {

class QtPlatform : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The toolkit keeps argc and argv for the whole run.
        static int argc = 1;
        static char name[] = "platformQtTests";
        static char* argv[] = {name, nullptr};
        initialisePlatform(argc, argv);
    }
};

// Registered before main runs; gtest owns and deletes it.
[[maybe_unused]] const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new QtPlatform);

} // namespace

// LeakSanitizer reads these when the tests run in the sanitizer build:
// fontconfig keeps its caches for the process's life on purpose. Only
// libraries are named here, never our own code.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

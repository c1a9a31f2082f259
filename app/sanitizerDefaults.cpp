// sanitizerDefaults.cpp: what LeakSanitizer is told about the desktop libraries in the sanitizer build.
// Only libraries are named, never our code: what they keep in caches or
// thread-local state for the life of the process shows as lost at exit.
// Thread-local storage is not scanned, since the tracer crashes once the
// print support (libcups) is loaded; that can only report more, never less.
// The list of suppressions used stays off standard error, which the program
// keeps for what it has to say.
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options() { return "use_tls=0:print_suppressions=0"; }

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:ld-linux-x86-64.so\n"
           "leak:libdbus-1.so\n"
           "leak:libcups.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libpulse.so\n"
           // the C library's message of a failed dlopen (Qt's Wayland plugin probing for EGL), kept per thread
           "leak:_dlerror_run\n";
}

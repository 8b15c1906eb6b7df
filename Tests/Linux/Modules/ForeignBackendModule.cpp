// A back-ends module as another build makes it: its id is not the program's. Nothing but the id may be
// called, so its entry point ends the process.
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) const char* vesperline_backend_module_build_id() {
    return "another build";
}

extern "C" __attribute__((visibility("default"))) const void* vesperline_backend_module() {
    std::abort();
}

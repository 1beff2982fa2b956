#pragma once

namespace ovra {

// The program: the application object (a GUI one only when a window may be shown), the
// settings and language wiring, the launch routine and the event loop.
struct OvraMain {
    static int run(int argc, char** argv);
};

} // namespace ovra

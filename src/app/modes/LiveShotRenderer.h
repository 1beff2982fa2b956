#pragma once
// "--liveshots": the live pages, fed by this machine's services, each shown in a window that
// never reaches the screen, given time for its timers and loads, then captured, in dark and
// light, into the private "ovra-shots" folder. The waiting goes through `pump`, so tests can
// step the event loop instead of waiting. GUI thread.
#include "app/modes/RenderSupport.h"

#include <chrono>
#include <functional>
#include <ostream>

namespace ovra {

struct LiveShotRenderer {
    // Runs the event loop for about the given time.
    using Pump = std::function<void(std::chrono::milliseconds)>;
    static constexpr std::chrono::milliseconds networkWarmUp{3500};
    static constexpr std::chrono::milliseconds settleTime{3000};

    struct Options {
        RenderSelection selection{};
        Pump pump{}; // empty: the event loop runs for the whole time
    };

    static int renderLiveShots(std::ostream& err);
    static int renderLiveShots(std::ostream& err, const Options& options);
    // Runs the current thread's event loop until `time` has passed.
    static void runEventLoop(std::chrono::milliseconds time);
};

} // namespace ovra

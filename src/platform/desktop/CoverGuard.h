#pragma once
// Takes a see-through cover over the desktop (DesktopCover) down without the GUI
// thread's help once that thread has stood still for a while, so that a stalled app never keeps
// the desktop's clicks. A thread of its own, with its own connection to the X server, asks the
// GUI thread to answer now and then while a cover is up, and unmaps the cover when no answer
// came for `bound`. While nothing is covered the thread waits without waking.
// A whole process that is stopped stops this thread as well: nothing helps there.
#include "platform/desktop/CoverStall.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct xcb_connection_t;

namespace ovra {

class CoverGuard {
public:
    using Clock = CoverStall::Clock;

    // `display` names the X server (empty: the DISPLAY of the environment). `ask` is called on
    // the guard's thread and has the GUI thread call answered() soon (it must not wait for it).
    CoverGuard(const std::string& display, std::function<Clock::time_point()> clock, std::function<void()> ask,
               Clock::duration bound);
    ~CoverGuard();
    CoverGuard(const CoverGuard&) = delete;
    CoverGuard& operator=(const CoverGuard&) = delete;

    // False when the X server could not be reached: nothing is guarded.
    bool connected() const { return connection_ != nullptr; }
    // The GUI thread mapped `window` as a cover (anew).
    void covered(std::uint32_t window);
    // The GUI thread took its cover down.
    void uncovered();
    // The GUI thread ran. True when the cover was taken down meanwhile: it goes up again.
    bool answered();
    // One look, as the guard's thread takes it now and then: unmaps the cover when the GUI thread
    // is late, and is then done until covered() again. True when it unmapped it (the X server
    // has dealt with the request when this returns).
    bool look();

private:
    void run();
    bool lookLocked();

    std::function<Clock::time_point()> clock_;
    std::function<void()> ask_;
    Clock::duration period_;
    xcb_connection_t* connection_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    CoverStall stall_;
    std::uint32_t window_ = 0;
    bool quit_ = false;
    std::thread thread_;
};

} // namespace ovra

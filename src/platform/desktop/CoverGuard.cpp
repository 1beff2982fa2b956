#include "platform/desktop/CoverGuard.h"

#include <cstdlib>
#include <xcb/xcb.h>

namespace ovra {

CoverGuard::CoverGuard(const std::string& display, std::function<Clock::time_point()> clock, std::function<void()> ask,
                       Clock::duration bound)
    : clock_(std::move(clock)), ask_(std::move(ask)), period_(bound / 2), stall_(bound) {
    connection_ = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    thread_ = std::thread([this] { run(); });
}

CoverGuard::~CoverGuard() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    if (connection_) xcb_disconnect(connection_);
}

void CoverGuard::covered(std::uint32_t window) {
    {
        const std::lock_guard lock(mutex_);
        window_ = window;
        stall_.covered(clock_());
    }
    wake_.notify_one();
}

void CoverGuard::uncovered() {
    const std::lock_guard lock(mutex_);
    stall_.uncovered();
}

bool CoverGuard::answered() {
    const std::lock_guard lock(mutex_);
    return stall_.heard(clock_());
}

bool CoverGuard::look() {
    const std::lock_guard lock(mutex_);
    return lookLocked();
}

bool CoverGuard::lookLocked() {
    if (!connection_ || !stall_.late(clock_())) return false;
    // Checked, so that the server has unmapped it before the GUI thread may map it again (on
    // its own connection, whose requests the server may take before this one's).
    xcb_generic_error_t* error = xcb_request_check(connection_, xcb_unmap_window_checked(connection_, window_));
    std::free(error);
    return true;
}

void CoverGuard::run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (!stall_.watching()) {
            wake_.wait(lock);
            continue;
        }
        // Answers asked for every half bound: a GUI thread that runs is never found late, and one
        // that stopped loses its cover between one and one and a half bounds after it last ran.
        wake_.wait_for(lock, period_);
        if (quit_ || !stall_.watching()) continue;
        // Asked after a take-down too: the GUI thread puts the cover up again once it runs.
        lookLocked();
        ask_();
    }
}

} // namespace ovra

#pragma once
// Whether a see-through cover over the desktop (DesktopCover) is to come down because
// the thread that keeps it has gone quiet: the GUI thread answers now and then while a cover is
// up, and once it was last heard `bound` ago the cover comes down, once, until it goes up anew.
// Plain data and decisions, no locking (the caller guards it).
#include <chrono>

namespace ovra {

class CoverStall {
public:
    using Clock = std::chrono::steady_clock;

    explicit CoverStall(Clock::duration bound) : bound_(bound) {}

    // A cover went up at `now` (anew, or again after it was taken down): heard from then on.
    void covered(Clock::time_point now);
    // The cover came down by the GUI thread's own hand.
    void uncovered();
    // The GUI thread ran at `now`. True when the cover was taken down since it went up: the GUI
    // thread puts it up again (and says so through covered()).
    bool heard(Clock::time_point now);
    // True, once, when at `now` a cover is up and the GUI thread was last heard `bound` or more
    // ago: the cover is to come down. False from then on until it is covered anew.
    bool late(Clock::time_point now);
    // A cover is up and not yet taken down: someone has to keep looking.
    bool watching() const { return state_ == State::covered; }

private:
    enum class State { bare, covered, takenDown };
    Clock::duration bound_;
    Clock::time_point heard_{};
    State state_ = State::bare;
};

} // namespace ovra

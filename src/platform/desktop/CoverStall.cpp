/*
 * Keeps the cover's state and the time of the last answer; late() moves it to takenDown, which
 * heard() reports until covered() or uncovered() is called.
 */
#include "platform/desktop/CoverStall.h"

namespace ovra {

void CoverStall::covered(Clock::time_point now) {
    state_ = State::covered;
    heard_ = now;
}

void CoverStall::uncovered() { state_ = State::bare; }

bool CoverStall::heard(Clock::time_point now) {
    if (state_ == State::covered) heard_ = now;
    return state_ == State::takenDown;
}

bool CoverStall::late(Clock::time_point now) {
    // Heard at 10 s with a bound of 2 s, it is late from 12 s on.
    if (state_ != State::covered || now - heard_ < bound_) return false;
    state_ = State::takenDown;
    return true;
}

} // namespace ovra

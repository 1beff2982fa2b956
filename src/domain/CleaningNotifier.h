#pragma once
#include <cstdint>
#include <string>

namespace ovra {

// Tells the desktop and the rest of the app about finished runs. Called on worker threads.
class CleaningNotifier {
public:
    virtual ~CleaningNotifier() = default;
    // The desktop notification of a clean that freed something; `reclaimed` is display text.
    virtual void cleaningDone(const std::string& reclaimed, std::int64_t count) = 0;
    // After every clean and undo: whatever shows the Trash or the history looks again.
    virtual void didClean() = 0;
};

} // namespace ovra

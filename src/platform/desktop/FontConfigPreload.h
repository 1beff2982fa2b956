#pragma once
// The system's font configuration read ahead on a thread of its own while the program connects
// to the display: its files parsed, its font caches mapped and walked once. The toolkit lists
// the installed fonts from the same configuration afterwards and finds it loaded, so the first
// text the window measures waits for less. Nothing here changes which fonts are chosen.
#include <thread>

namespace ovra {

class FontConfigPreload {
public:
    FontConfigPreload();

private:
    // Joined when the preload goes: it only ever reads, and is long done by then.
    std::jthread thread_;
};

} // namespace ovra

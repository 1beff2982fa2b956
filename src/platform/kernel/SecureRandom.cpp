/*
 * Fills the buffer by repeated getrandom calls, since one call may deliver fewer bytes than asked
 * or be interrupted by a signal.
 */
#include "platform/kernel/SecureRandom.h"

#include <cerrno>
#include <sys/random.h>

namespace ovra {

bool fillSecureRandom(std::span<std::byte> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::getrandom(buffer.data() + done, buffer.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace ovra

/*
 * Keeps one process-wide function pointer that words byte counts, with English as the fallback.
 */
#include "common/ByteCountWording.h"

#include <atomic>

namespace ovra {

namespace {

std::atomic<ByteCountWording> installed{nullptr};

} // namespace

void setByteCountWording(ByteCountWording wording) { installed.store(wording, std::memory_order_release); }

std::string byteCountWords(std::int64_t bytes) {
    // Loaded once, so the pointer tested is the pointer called.
    if (const ByteCountWording wording = installed.load(std::memory_order_acquire)) return wording(bytes);
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

} // namespace ovra

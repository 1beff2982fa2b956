/*
 * Serves a size-limited regular file to Qt through positioned reads.
 */
#include "platform/files/RegularFileDevice.h"

namespace ovra {

RegularFileDevice::RegularFileDevice(const std::filesystem::path& path, std::int64_t maxBytes, std::stop_token stop)
    : file_(path), stop_(std::move(stop)) {
    // If the file is refused, the QIODevice stays closed, which callers see through isOpen().
    if (file_.isOpen() && file_.size() <= maxBytes) QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 RegularFileDevice::size() const { return isOpen() ? file_.size() : 0; }

qint64 RegularFileDevice::readData(char* data, qint64 maxSize) {
    if (stop_.stop_requested()) return -1;
    // Reading at pos() lets QIODevice's own position decide, so seeking needs no override.
    const long n = file_.readAt(data, static_cast<std::size_t>(maxSize), pos());
    return n;
}

} // namespace ovra

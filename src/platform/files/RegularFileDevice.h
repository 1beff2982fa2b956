#pragma once
// A regular file as a read-only QIODevice for Qt's image readers, opened the way ReadOnlyFile
// opens (no link at the item itself, never blocking on a FIFO or device, nothing but a regular
// file). Reads fail once the stop token asks to stop, so a long decode ends soon after the one
// who wanted it is gone. For one worker thread.
#include "platform/files/ReadOnlyFile.h"

#include <QIODevice>

#include <filesystem>
#include <stop_token>

namespace ovra {

class RegularFileDevice : public QIODevice {
public:
    // Open() fails for anything but a regular file of at most `maxBytes`.
    RegularFileDevice(const std::filesystem::path& path, std::int64_t maxBytes, std::stop_token stop = {});

    bool isSequential() const override { return false; }
    qint64 size() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    ReadOnlyFile file_;
    std::stop_token stop_;
};

} // namespace ovra

#pragma once
// Icons of installed apps, loaded off the GUI thread: the desktop entry is read, the icon it
// names is found and decoded on a worker, within bounds (only a regular file of a few MiB, a
// small allocation), and handed back as an image. Until it arrives, and when there is none,
// the caller draws the generic app symbol.
#include <QImage>
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>

namespace ovra {

struct IconFileLookup;

struct AppIcons {
    static constexpr std::int64_t fileLimit = 4 << 20;
    static constexpr int allocationMiB = 16;

    // The icon named by the entry (a theme name or an absolute file), scaled to fit `side`
    // pixels; a null image when it names none that can be read. Any thread.
    static QImage load(const std::filesystem::path& entry, int side, const IconFileLookup& lookup, std::stop_token stop);
    // Decodes one icon file within the bounds above. Any thread.
    static QImage decode(const std::filesystem::path& file, int side, std::stop_token stop);

    // Loads on a worker and calls `done` on the GUI thread while `receiver` lives (a null image
    // when there is no icon). GUI thread.
    static void request(QObject* receiver, std::filesystem::path entry, int side, std::function<void(QImage)> done);
};

} // namespace ovra

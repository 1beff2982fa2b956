/*
 * Turns a desktop entry into an image of its icon that fits a given square. A request builds the
 * icon lookup on the calling thread; a worker then reads the entry, takes the absolute file it
 * names or walks the lookup's candidates, and decodes within limits on file size and memory. A
 * missing name, an unreadable file and a stop all end in a null image.
 */
#include "features/kit/AppIcons.h"

#include "infrastructure/BackgroundCall.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/IconFileLookup.h"
#include "platform/files/RegularFileDevice.h"

#include <QIcon>
#include <QImageReader>

#include <memory>

namespace ovra {

QImage AppIcons::decode(const std::filesystem::path& file, int side, std::stop_token stop) {
    RegularFileDevice device(file, fileLimit, stop);
    if (!device.isOpen()) return {};
    QImageReader reader(&device);
    reader.setAllocationLimit(allocationMiB);
    if (!reader.canRead()) return {};
    const QSize size = reader.size();
    // The target size is set before reading: 512x256 with a side of 64 is read as 64x32, while
    // 32x32 keeps its size.
    if (size.isValid() && (size.width() > side || size.height() > side))
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    else if (!size.isValid())
        reader.setScaledSize(QSize(side, side)); // a drawing (SVG) without a size of its own
    QImage image = reader.read();
    if (image.isNull() || stop.stop_requested()) return {};
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage AppIcons::load(const std::filesystem::path& entry, int side, const IconFileLookup& lookup, std::stop_token stop) {
    if (entry.extension() != ".desktop") return {};
    const auto desktop = readDesktopEntry(entry);
    const std::string name = desktop ? desktop->value("Icon") : std::string();
    if (name.empty()) return {};
    if (name.front() == '/') return decode(name, side, stop);
    // The first candidate that decodes wins; an unreadable one only moves the search on.
    for (const auto& file : lookup.candidates(name, side)) {
        if (stop.stop_requested()) return {};
        if (QImage image = decode(file, side, stop); !image.isNull()) return image;
    }
    return {};
}

void AppIcons::request(QObject* receiver, std::filesystem::path entry, int side, std::function<void(QImage)> done) {
    // The theme's name is the toolkit's (GUI thread); the folders are looked at on the worker.
    auto lookup = std::make_shared<const IconFileLookup>(IconFileLookup::fromEnvironment(QIcon::themeName().toStdString()));
    // The lambda shares ownership of the lookup, which keeps the reference given to load valid on
    // the worker.
    runInBackground(
        receiver, [entry = std::move(entry), side, lookup](std::stop_token stop) { return load(entry, side, *lookup, stop); },
        std::move(done));
}

} // namespace ovra

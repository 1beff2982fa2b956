/*
 * Decides whether a widget may write its pixels straight into the window's backing store, and
 * returns that image, still owned by the store, or null.
 */
#include "features/monitor/WindowImage.h"

#include <QBackingStore>

namespace ovra {

QImage* windowImage(QBackingStore* store, QPaintDevice* device, bool elsewhere) {
    if (!store || !device || device != store->paintDevice() || elsewhere || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    if (image->devicePixelRatio() != 1 ||
        (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied))
        return nullptr;
    return image;
}

} // namespace ovra

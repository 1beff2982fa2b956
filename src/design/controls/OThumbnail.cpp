/*
 * Shows an image for a location, or a symbol until there is one. Being shown, or getting a new
 * location while visible, starts a load: a cached image is taken at once, otherwise the generator
 * runs on a worker thread and its result is posted back to the GUI thread. There it enters the
 * shared cache first and reaches the widget only if the widget still exists and still wants that
 * request. The installed generator is shared between threads and guarded by a mutex; the widget's
 * own fields are touched on the GUI thread alone.
 */
#include "design/controls/OThumbnail.h"

#include "design/controls/ThumbnailCache.h"
#include "design/paint/OFinite.h"
#include "design/paint/OPaint.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>

#include <cmath>
#include <mutex>
#include <set>

namespace ovra {

namespace {

// Lower case, to match what extensionOf returns. An entry only permits an attempt: if the
// generator returns nothing for such a file, the symbol stays.
const std::set<QString>& previewExts() {
    static const std::set<QString> exts{"jpg",  "jpeg", "png", "gif", "heic",   "heif", "webp", "bmp", "tiff", "tif",
                                        "raw",  "cr2",  "nef", "arw", "dng",    "mp4",  "mov",  "m4v", "avi",  "mkv",
                                        "webm", "pdf",  "psd", "ai",  "sketch", "key",  "svg",  "icns"};
    return exts;
}

bool isDirectoryLocation(const QString& location) { return location.endsWith(QLatin1Char('/')); }

// The last path extension, lower-cased ("" when there is none).
QString extensionOf(const QString& location) {
    const QString name = location.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts a hidden name, not an extension, and a trailing dot has nothing after
    // it: ".profile" and "name." give "", while "a.tar.GZ" gives "gz".
    if (dot <= 0 || dot == name.size() - 1) return {};
    return name.mid(dot + 1).toLower();
}

std::mutex& generatorMutex() {
    static std::mutex m;
    return m;
}

OThumbnail::Generator& generatorSlot() {
    static OThumbnail::Generator g;
    return g;
}

QThreadPool& pool() {
    // A small pool: decoding is bounded, and a long result list must not starve other work.
    static QThreadPool* p = [] {
        // Never deleted: the destructor of QThreadPool waits for its running jobs, which would
        // hold up the program's exit.
        auto* tp = new QThreadPool;
        tp->setMaxThreadCount(2);
        return tp;
    }();
    return *p;
}

} // namespace

OThumbnail::OThumbnail(QString location, Options options, QWidget* parent)
    : QWidget(parent),
      location_(std::move(location)),
      side_(std::clamp(oFinite(options.side), 0.0, 4096.0)),
      corner_(std::max(0.0, oFinite(options.corner, 4096.0))) {
    // Rounded up so that a fractional side still fits: 30.5 gives a widget of 31 pixels, in which
    // paintEvent draws a tile of 30.5.
    const int s = static_cast<int>(std::ceil(side_));
    setFixedSize(s, s);
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize OThumbnail::sizeHint() const { return size(); }

bool OThumbnail::isPreviewable(const QString& location) {
    if (isDirectoryLocation(location)) return false;
    return previewExts().count(extensionOf(location)) > 0;
}

std::string OThumbnail::icon(const QString& location) {
    if (isDirectoryLocation(location)) return "folder.fill";
    const QString ext = extensionOf(location);
    static const std::set<QString> archives{"zip", "gz", "tar", "dmg", "pkg", "7z", "rar"};
    static const std::set<QString> audio{"mp3", "wav", "aac", "flac", "m4a"};
    static const std::set<QString> video{"mp4", "mov", "m4v", "avi", "mkv", "webm"};
    if (archives.count(ext)) return "archivebox.fill";
    if (audio.count(ext)) return "music.note";
    if (video.count(ext)) return "film.fill";
    if (ext == QLatin1String("app")) return "app.fill";
    return "doc.fill";
}

// Side 30 at scale 2 gives max(60, 64) * 2 = 128 pixels; side 40 at scale 1.5 gives 80 * 1.5 =
// 120.
int OThumbnail::requestPixels(double side, double scale) { return static_cast<int>(std::ceil(std::max(side * 2, 64.0) * scale)); }

double OThumbnail::screenScale() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* screen = app->primaryScreen()) return screen->devicePixelRatio();
    return 2.0;
}

// Affects loads that start afterwards. Running jobs keep the copy they took, and images already
// cached stay.
void OThumbnail::setGenerator(Generator generator) {
    std::lock_guard lock(generatorMutex());
    generatorSlot() = std::move(generator);
}

std::optional<QImage> OThumbnail::defaultGenerator(const QString& path, int pixelSide) {
    // Bounded decoding: a hostile or huge image cannot take more than this much memory, and is
    // decoded straight at the thumbnail size where the format allows.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead()) return std::nullopt;
    // The limit is in megabytes and is a static setting of QImageReader, so it holds for other
    // readers in the process too.
    QImageReader::setAllocationLimit(128);
    const QSize full = reader.size();
    // Shrinks only, never enlarges: 4000 x 3000 for a pixelSide of 128 is read as 128 x 96, while
    // a 50 x 40 image keeps its size.
    if (full.isValid() && (full.width() > pixelSide || full.height() > pixelSide))
        reader.setScaledSize(full.scaled(pixelSide, pixelSide, Qt::KeepAspectRatio));
    QImage img = reader.read();
    if (img.isNull()) return std::nullopt;
    // Catches images whose size was not known before decoding and which therefore came out larger
    // than asked.
    if (std::max(img.width(), img.height()) > pixelSide)
        img = img.scaled(pixelSide, pixelSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return img;
}

void OThumbnail::setLocation(const QString& location) {
    if (location == location_) return;
    location_ = location;
    image_ = {};
    update();
    // A hidden widget does not load here; showEvent does it later, so rows that are never shown
    // cost no decoding.
    if (isVisible()) load();
}

void OThumbnail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

// Runs at every show event. As failures are not cached, a file that gave no image is tried again
// the next time the widget is shown.
void OThumbnail::load() {
    // Counted up before the cache lookup, so that a hit also outdates a job still running for this
    // widget.
    const quint64 generation = ++generation_;
    if (auto hit = ThumbnailCache::shared().find(location_)) {
        image_ = *hit;
        update();
        emit imageChanged();
        return;
    }
    if (isDirectoryLocation(location_) || !isPreviewable(location_)) return;
    Generator generator;
    {
        // The generator is copied under the lock and called without it, so a slow decode blocks
        // neither setGenerator nor other loads.
        std::lock_guard lock(generatorMutex());
        generator = generatorSlot();
    }
    if (!generator) generator = &OThumbnail::defaultGenerator;
    const QString path = location_;
    const int pixels = requestPixels(side_, screenScale());
    QPointer<OThumbnail> self(this);
    // The result is posted to the application object, not to the widget, as the widget may be
    // deleted while the job runs. The worker only carries `self` along; it is dereferenced on the
    // GUI thread, where widgets are destroyed.
    QObject* context = QCoreApplication::instance();
    pool().start([generator, path, pixels, self, generation, context] {
        std::optional<QImage> img = generator(path, pixels);
        if (!img || img->isNull()) return; // nothing is cached for a failure
        QMetaObject::invokeMethod(context, [img = *img, path, self, generation] {
            // The result goes into the cache even when the view is gone.
            ThumbnailCache::shared().insert(path, img);
            // Both comparisons are needed. A location set while the widget is hidden does not
            // change the generation, so the path must be checked; a second load of the same path
            // changes only the generation.
            if (!self || self->generation_ != generation || self->location_ != path) return;
            self->image_ = img;
            self->update();
            emit self->imageChanged();
        });
    });
}

void OThumbnail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = OAppearance::isDark(this);
    const QRectF r(0, 0, side_, side_);
    const QPainterPath tile = OPaint::continuousRect(r, corner_);
    p.fillPath(tile, OColor::surfaceAlt.resolve(dark));
    p.save();
    p.setClipPath(tile);
    if (!image_.isNull()) {
        // Scaled to fill, aspect kept, overflow cut by the tile.
        const QSizeF filled = QSizeF(image_.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Centred, so both sides lose the same amount: an image of 128 x 96 in a tile of 30 grows
        // to 40 x 30 and starts at x = 15 - 20 = -5, which cuts 5 off the left and right.
        p.drawImage(QRectF(r.center() - QPointF(filled.width() / 2, filled.height() / 2), filled), image_);
    } else {
        const double glyph = side_ * 0.42;
        OSymbol::draw(p, QRectF(r.center().x() - glyph / 2, r.center().y() - glyph / 2, glyph, glyph), icon(location_),
                      OColor::textTertiary.resolve(dark));
    }
    p.restore();
    OPaint::strokeInside(p, r, corner_, OColor::hairline.resolve(dark), 1);
}

} // namespace ovra

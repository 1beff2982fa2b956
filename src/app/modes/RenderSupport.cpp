/*
 * Holds the steps that render modes put together: show or fit a widget, let its content arrive,
 * draw it and write the picture. RenderOutput counts the files it has written, and that count
 * alone decides the exit status. StillFrames and SettingsRestorer remember process-wide state when
 * they are made and put it back when they end, so a mode has to create them before it changes
 * anything.
 */
#include "app/modes/RenderSupport.h"

#include "design/controls/AppBackground.h"
#include "design/motion/OMotion.h"
#include "design/tokens/AppAppearance.h"
#include "features/model/AppModel.h"
#include "platform/settings/AppPaths.h"
#include "platform/settings/Defaults.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace ovra {

namespace {

// The canvas of the app behind a page, drawn in the scheme the widget is in.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QWidget* parent = nullptr) : QWidget(parent) { AppBackground::markCanvas(this); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The scheme is asked for at each paint, so one that is forced after construction shows
        // from the next repaint on.
        AppBackground::paint(p, QRectF(rect()), OAppearance::isDark(this));
    }
};

} // namespace

bool RenderSelection::includes(const std::string& name) const {
    // Names must match in full: a list with only "11-monitor" does not bring in
    // "16-monitor-ocean".
    return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
}

RenderOutput::RenderOutput(const std::string& name) {
    const auto base = AppPaths::fromEnvironment().dataDir;
    // Set before the folder is opened, so finish can name the place even when opening fails; a
    // successful open replaces it with the folder's own path.
    path_ = (base / name).string();
    std::error_code error;
    folder_ = PrivateFolder::open(base, {name}, error);
    if (folder_.valid())
        path_ = folder_.path().string();
    else
        error_ = error.message();
}

std::string RenderOutput::path() const { return path_; }

bool RenderOutput::write(const QImage& image, const std::string& file) {
    if (!folder_.valid() || image.isNull()) return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // No pixel ratio in the file: its pixels are its size.
    QImage plain = image;
    // QImage shares its pixels until one copy is changed, so this affects only plain and the
    // caller's image keeps its ratio.
    plain.setDevicePixelRatio(1);
    if (!plain.save(&buffer, "PNG") || bytes.isEmpty()) return false;
    // A true result means the write failed, so the file is not counted.
    if (folder_.write(file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) return false;
    ++written_;
    return true;
}

int RenderOutput::finish(std::ostream& err, const std::string& closing, const std::string& suffix) const {
    if (written_ > 0) {
        err << closing << path_ << suffix << "\n" << std::flush;
        return 0;
    }
    err << "nothing was written to " << path_;
    if (!error_.empty()) err << " (" << error_ << ")";
    err << "\n" << std::flush;
    return 1;
}

QImage drawWidget(QWidget& widget, double scale) {
    widget.ensurePolished();
    if (auto* layout = widget.layout()) layout->activate();
    // A widget of 248 by 760 points at scale 2 gives 496 by 1520 pixels. The pixel ratio set below
    // lets the widget go on painting in points. An empty size returns a null image, which
    // RenderOutput::write refuses.
    const QSize pixels = (QSizeF(widget.size()) * scale).toSize();
    if (pixels.isEmpty()) return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    // The flag for the window background is left out, so pixels that no widget paints stay
    // transparent.
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

void runEventLoopFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    // The timer fires only once exec() is running, so even a time of zero ends the loop; a quit()
    // before exec() would have no effect.
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

namespace {
// The tick samples on the model's own lane: runs the event loop until the reading on its way
// is published (at most a few seconds).
void waitForReading(AppModel& model) {
    // With no reading on its way the signal might not come, and the loop would sit out its whole
    // five seconds.
    if (!model.isSampling()) return;
    QEventLoop loop;
    QObject::connect(&model, &AppModel::metricsChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::seconds(5), &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

void takeTwoReadings(AppModel& model) {
    model.refreshMetrics();
    waitForReading(model);
    // The pause begins after the first reading is published, or its wait has run out, so the time
    // that reading took does not shorten the interval.
    runEventLoopFor(std::chrono::milliseconds(500));
    model.refreshMetrics();
    waitForReading(model);
}

void showOffscreen(QWidget& widget) {
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.setWindowFlag(Qt::FramelessWindowHint);
    widget.show();
    // What showing queued (layout requests, content built on show, zero-delay timers) runs
    // now; nothing that waits for time or for other threads.
    for (int i = 0; i < 3; ++i) {
        // Handling one event can queue another, such as a layout request from content just built,
        // so this repeats. The number of passes is fixed because a repeating zero-delay timer
        // would keep a loop that waits for an empty queue running forever.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (auto* layout = widget.layout()) layout->activate();
}

void fitHeightToWidth(QWidget& widget, int width) {
    widget.ensurePolished();
    if (auto* layout = widget.layout()) layout->activate();
    int height = widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height();
    // The largest demand wins: a height of 300 with a minimum of 340 gives 340. A widget without a
    // layout or hint reports -1, so the 1 keeps the size from being empty.
    height = std::max({height, widget.minimumSizeHint().height(), widget.minimumHeight(), 1});
    widget.resize(width, height);
    // The resize changed the room the children share, so their positions are worked out once more.
    if (auto* layout = widget.layout()) layout->activate();
}

void forceScheme(QWidget& widget, bool dark) {
    widget.setProperty(OAppearance::schemeProperty, dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

QWidget* overBackdrop(QWidget* page, QSize size) {
    // It has no parent, so the caller owns it. Adding the page to the layout makes the page its
    // child, deleted along with it.
    auto* backdrop = new Backdrop;
    auto* layout = new QVBoxLayout(backdrop);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(page);
    backdrop->setFixedSize(size);
    return backdrop;
}

// The old value is read in the initializer, before the body overwrites it, so nested guards unwind
// to the right state.
StillFrames::StillFrames() : was_(OMotion::reduceMotion()) { OMotion::setReduceMotion(true); }
StillFrames::~StillFrames() { OMotion::setReduceMotion(was_); }

SettingsRestorer::SettingsRestorer(std::shared_ptr<Defaults> defaults)
    : defaults_(std::move(defaults)), theme_(OThemeStore::current()) {
    // Without a store only the theme is guarded.
    if (!defaults_) return;
    for (const auto& key : defaults_->allKeys()) saved_.emplace(key, defaults_->value(key));
}

SettingsRestorer::~SettingsRestorer() { restore(); }

void SettingsRestorer::restore() {
    // Works once: a second pass, such as the destructor's after an explicit call, would overwrite
    // settings changed since the first.
    if (restored_) return;
    restored_ = true;
    // The theme comes before the settings, so a key that this change might store is still put
    // right below.
    OThemeStore::setCurrent(theme_);
    if (!defaults_) return;
    for (const auto& key : defaults_->allKeys())
        if (!saved_.count(key)) defaults_->remove(key);
    // Only keys that are gone or differ are written; an unchanged setting is left alone.
    for (const auto& [key, value] : saved_)
        if (!defaults_->contains(key) || defaults_->value(key) != value) defaults_->setValue(key, value);
    defaults_->sync();
}

} // namespace ovra

/*
 * Shows one item in a dialog window that is filled in two steps. The constructor lays out name,
 * details and path at once and, for a regular file, starts load() on a worker behind a
 * placeholder. load() returns plain data and touches no widget; present() then swaps the
 * placeholder for a picture or a text view, or just removes it, and fits the window again.
 * Folders, links and other items keep the summary they open with. Both the opening and the later
 * fit go through placement().
 */
#include "features/kit/ItemPreview.h"

#include "design/controls/AppBackground.h"
#include "design/controls/OLabel.h"
#include "design/locale/Localization.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "domain/ByteCount.h"
#include "infrastructure/BackgroundCall.h"
#include "platform/desktop/FileManagerReveal.h"
#include "platform/files/RegularFileDevice.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace ovra {

namespace {

// A regular file reached without following a link at the item itself.
bool isPlainFile(const QFileInfo& info) { return !info.isSymLink() && info.isFile(); }

// Pictures are read only up to this size; the decoder may allocate at most `allocationMiB`.
constexpr std::int64_t pictureFileLimit = std::int64_t{1} << 30;
constexpr int allocationMiB = 128;

} // namespace

// Tries the file as a picture whatever its name suggests, then as text if maybeText allows. Each
// early return leaves the default summary content, so a file that can't be opened needs no error
// path of its own.
ItemPreview::Loaded ItemPreview::load(const std::filesystem::path& path, bool maybeText, std::stop_token stop) {
    Loaded out;
    {
        RegularFileDevice device(path, pictureFileLimit, stop);
        if (!device.isOpen()) return out;
        QImageReader reader(&device);
        // The limit is in MiB: at four bytes a pixel, 128 MiB holds about 33.5 million pixels. A
        // picture needing more comes back null and falls through to the text check.
        reader.setAllocationLimit(allocationMiB);
        if (reader.canRead()) {
            // Decoded straight to the preview's size where the format can (a huge picture
            // never exists whole in memory); others within the allocation limit.
            const QSize size = reader.size();
            // A format that can't tell its size beforehand skips this and is held by the
            // allocation limit alone. A 4000 by 3000 picture is asked for at 1600 by 1200.
            if (size.isValid() && (size.width() > pictureLimit || size.height() > pictureLimit))
                reader.setScaledSize(size.scaled(pictureLimit, pictureLimit, Qt::KeepAspectRatio));
            const QImage image = reader.read();
            // A stop during the decode drops whatever was read and spares the smooth scaling.
            if (stop.stop_requested()) return out;
            if (!image.isNull()) {
                out.content = Content::picture;
                // Fits the picture into 720 by 540 in both directions: 1600 by 1200 becomes 720 by
                // 540, and 100 by 100 grows to 540 by 540.
                out.picture = image.scaled(720, 540, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                return out;
            }
        }
    }
    if (!maybeText) return out;
    // Opened anew because the picture check has already read from the first device. No size limit
    // is needed here, as at most textLimit bytes are read.
    RegularFileDevice device(path, std::numeric_limits<std::int64_t>::max(), stop);
    if (!device.isOpen()) return out;
    const QByteArray head = device.read(textLimit);
    // A zero byte marks the file as binary and leaves the summary. An empty file has none, so it
    // shows as empty text.
    if (!head.contains('\0')) {
        out.content = Content::text;
        out.text = QString::fromUtf8(head);
    }
    return out;
}

// A dialog of the app's window it belongs to: tiling desktops float such a window over its
// owner instead of giving it a tile of the owner's space.
ItemPreview::ItemPreview(std::filesystem::path path, QWidget* parent) : QWidget(parent, Qt::Dialog), path_(std::move(path)) {
    setObjectName(QStringLiteral("ItemPreview"));
    const QString file = QString::fromStdString(path_.string());
    const QFileInfo info(file);
    setWindowTitle(QString::fromStdString(path_.filename().string()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    // Matching by name alone keeps the constructor from reading the file on the GUI thread.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    if (isPlainFile(info)) {
        // The file is read and decoded on a worker; a placeholder holds its place meanwhile.
        content_ = Content::loading;
        placeholder_ = new OLabel(oLoc(QStringLiteral("正在读取…")), OFont::callout.font(), OColor::textSecondary, this);
        placeholder_->setObjectName(QStringLiteral("previewPlaceholder"));
        placeholder_->setAlignment(Qt::AlignCenter);
        layout->addWidget(placeholder_, 1);
        // Decides only whether text may be tried. An empty file counts as text whatever its type,
        // while a name that matches no known type gets the generic binary type and is tried as a
        // picture only.
        const bool maybeText =
            mime.inherits(QStringLiteral("text/plain")) || info.size() == 0 || mime.name().startsWith(QStringLiteral("text/"));
        // The worker gets its own copy of the path and never touches the window, which may close
        // while it runs. Only the second function uses the window, so the ticket has to be
        // cancelled in the destructor.
        ticket_ = std::make_unique<BackgroundTicket>(runInBackground(
            this, [path = path_, maybeText](std::stop_token stop) { return load(path, maybeText, stop); },
            [this](Loaded loaded) { present(std::move(loaded)); }));
    }
    // File names are shown as plain text, so one containing markup such as <b> appears literally.
    auto* name = new OLabel(QString::fromStdString(path_.filename().string()), OFont::headline.font(), OColor::textPrimary, this);
    name->setTextFormat(Qt::PlainText);
    layout->addWidget(name);
    const QString kind = info.isDir() ? oLoc(QStringLiteral("文件夹")) : mime.comment();
    const QString sizeText = info.isDir() ? QString() : QString::fromStdString(formattedBytes(info.size()));
    auto* details = new OLabel(sizeText.isEmpty() ? kind : sizeText + QStringLiteral(" · ") + kind, OFont::caption.font(),
                               OColor::textSecondary, this);
    details->setTextFormat(Qt::PlainText);
    layout->addWidget(details);
    auto* where = new OLabel(file, OFont::caption.font(), OColor::textTertiary, this);
    where->setTextFormat(Qt::PlainText);
    where->setWordWrap(true);
    layout->addWidget(where);
    // A file being loaded opens at the large size, and present() shrinks the window later if there
    // is little to show.
    resize(content_ == Content::summary ? QSize(420, 160) : QSize(760, 620));
}

ItemPreview::~ItemPreview() {
    // A decode still running stops at its next read; its result finds no window.
    if (ticket_) ticket_->cancel();
}

// Runs once, while the placeholder is still in the layout: its index is where the body goes, and
// its height is taken out of the measured total.
void ItemPreview::present(Loaded loaded) {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    const int at = layout->indexOf(placeholder_);
    content_ = loaded.content;
    text_ = loaded.text;
    QWidget* body = nullptr;
    if (content_ == Content::picture) {
        auto* picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("previewPicture"));
        picture->setAlignment(Qt::AlignCenter);
        body = picture;
    } else if (content_ == Content::text) {
        auto* view = new QPlainTextEdit(text_, this);
        view->setObjectName(QStringLiteral("previewText"));
        view->setReadOnly(true);
        view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        view->setFont(OFont::captionMono.font());
        // The text view would take Space and Esc for itself.
        view->installEventFilter(this);
        body = view;
    }
    // What the window holds besides the body, at the width it can have on this screen.
    const QRect area = availableArea();
    const int margins = layout->contentsMargins().left() + layout->contentsMargins().right();
    const int width = std::min(this->width(), std::max(margins, area.width() - 2 * screenMargin));
    // Measured before the body joins the layout, so this is the height of labels, spacing and
    // margins alone. The path label wraps, which makes the height depend on the width.
    const int around = (layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height()) -
                       placeholder_->sizeHint().height();
    // Hidden at once, because deleteLater() only takes effect back in the event loop and the
    // layout would keep room for it until then.
    placeholder_->hide();
    placeholder_->deleteLater();
    placeholder_ = nullptr;
    QSize wanted(420, 160);
    if (auto* picture = qobject_cast<QLabel*>(body)) {
        // A picture taller or wider than the screen allows is shown smaller, never cut off.
        const QSize room(area.width() - 2 * screenMargin - margins, area.height() - 2 * screenMargin - titleRoom - around);
        QImage shown = loaded.picture;
        // On an 800 by 600 area with 120 around and margins of 32, the room is 736 by 412, so a
        // 720 by 540 picture shrinks to 549 by 412. An empty area means no known screen and no
        // limit; the 1 by 1 floor keeps the target positive when the room is used up.
        if (!area.isEmpty() && (shown.width() > room.width() || shown.height() > room.height()))
            shown = shown.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        picture->setPixmap(QPixmap::fromImage(shown));
        wanted = QSize(std::max(wanted.width(), shown.width() + margins), std::max(wanted.height(), shown.height() + around));
    } else if (body) {
        // Text keeps the window's present size, including one the user has given it.
        wanted = size();
    }
    if (body) layout->insertWidget(at, body, 1);
    // A visible window is centred on where it stands now; one not yet shown is centred on the
    // screen.
    setGeometry(placement(wanted, area, isVisible() ? geometry() : QRect()));
    emit loadedChanged();
}

// Returns true when the key closed the window, and the caller must then treat the event as used
// up. The keypad flag is ignored, but Shift+Space or Ctrl+Space does not close.
bool ItemPreview::closesOn(const QKeyEvent* event) {
    const bool key = event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space;
    if (!key || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    close();
    return true;
}

void ItemPreview::keyPressEvent(QKeyEvent* event) {
    if (!closesOn(event)) QWidget::keyPressEvent(event);
}

bool ItemPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && closesOn(static_cast<QKeyEvent*>(event))) return true;
    return QWidget::eventFilter(watched, event);
}

QWidget* ItemPreview::ownerFor(QWidget* anchor) {
    if (anchor) return anchor->window();
    // The active one of the app's own windows (not another preview or a menu), else one shown.
    QWidget* active = QApplication::activeWindow();
    if (active && active->windowType() == Qt::Window) return active;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowType() == Qt::Window) return window;
    return nullptr;
}

// The window frees itself on close, so the caller must not delete the pointer or keep using it
// after that. This function hides QWidget::show(), hence the qualified call below.
ItemPreview* ItemPreview::show(const std::filesystem::path& path, QWidget* anchor) {
    QWidget* owner = ownerFor(anchor);
    auto* window = new ItemPreview(path, owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setGeometry(placement(window->size(), window->availableArea(), owner ? owner->geometry() : QRect()));
    window->QWidget::show();
    return window;
}

// On a 1920 by 1080 area the room starts at (16, 52). A 760 by 620 window centred over (100, 100)
// would start off screen and is moved to that corner.
QRect ItemPreview::placement(QSize wanted, const QRect& available, const QRect& over) {
    if (available.isEmpty())
        return QRect(over.isValid() ? over.center() - QPoint(wanted.width() / 2, wanted.height() / 2) : QPoint(), wanted);
    QRect room = available.adjusted(screenMargin, screenMargin + titleRoom, -screenMargin, -screenMargin);
    // A screen too small for the margins is used whole.
    if (room.isEmpty()) room = available;
    QRect place(QPoint(0, 0), wanted.boundedTo(room.size()).expandedTo(QSize(1, 1)));
    place.moveCenter(over.isValid() ? over.center() : room.center());
    // right() is the last pixel inside, hence the + 1. The size was bounded by the room first, so
    // the upper limit never falls below the lower one, as std::clamp requires.
    place.moveLeft(std::clamp(place.left(), room.left(), room.right() + 1 - place.width()));
    place.moveTop(std::clamp(place.top(), room.top(), room.bottom() + 1 - place.height()));
    return place;
}

// The owner's window decides the screen, since the preview is placed before it is shown.
QRect ItemPreview::availableArea() const {
    const QWidget* from = parentWidget() ? parentWidget()->window() : this;
    const QScreen* on = from->screen();
    return on ? on->availableGeometry() : QRect();
}

void ItemPreview::paintEvent(QPaintEvent*) {
    // The app's canvas, in the appearance in force, like every page.
    QPainter p(this);
    AppBackground::paint(p, QRectF(rect()), OAppearance::isDark(this));
}

void revealItem(const std::filesystem::path& path) { revealInFileManager(path); }

} // namespace ovra

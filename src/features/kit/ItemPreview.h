#pragma once
// The in-app, read-only preview of one found item: a picture decoded within bounds, the first
// kilobyte of a text file, or else its name, size and kind. It never hands the item to another
// program: a found launcher, script or program must not run because the user wanted to look.
// The file is read and decoded off the GUI thread (a placeholder stands in meanwhile); closing
// the window stops the decode and drops its result. Esc or Space closes it, wherever the focus is
// inside it.
#include <QImage>
#include <QRect>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <stop_token>

class QLabel;

namespace ovra {

class BackgroundTicket;

class ItemPreview : public QWidget {
    Q_OBJECT
public:
    enum class Content { loading, picture, text, summary };

    static constexpr int textLimit = 1024;
    static constexpr int pictureLimit = 1600; // longest side decoded, in pixels

    explicit ItemPreview(std::filesystem::path path, QWidget* parent = nullptr);
    ~ItemPreview() override;

    // Opens a preview window for the item and returns at once; the window deletes itself on close.
    // It is a dialog of the window `anchor` lies in, else of ownerFor()'s.
    static ItemPreview* show(const std::filesystem::path& path, QWidget* anchor = nullptr);
    // The app's window a preview of a click in `anchor` belongs to: the window of `anchor`, else
    // the active main-type window, else any shown one; none while the app shows no window.
    static QWidget* ownerFor(QWidget* anchor);

    Content content() const { return content_; }
    QString text() const { return text_; }
    const std::filesystem::path& path() const { return path_; }

    // What a worker makes of the file: a picture scaled to the preview, the text head, or
    // nothing to show but the summary. Any thread.
    struct Loaded {
        Content content = Content::summary;
        QImage picture;
        QString text;
    };
    static Loaded load(const std::filesystem::path& path, bool maybeText, std::stop_token stop);

    // Where the window opens: its size bounded by the screen's free area less a margin (and the
    // room a title bar takes above), centred over `over` (the window it was opened from, or
    // where it stands already), moved inside the area wherever it would run past an edge.
    static constexpr int screenMargin = 16;
    static constexpr int titleRoom = 36;
    static QRect placement(QSize wanted, const QRect& available, const QRect& over);

signals:
    // The worker's result is on screen (content() is no longer loading).
    void loadedChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present(Loaded loaded);
    // The free area of the screen the window shows on (or will).
    QRect availableArea() const;
    bool closesOn(const QKeyEvent* event);

    std::filesystem::path path_;
    Content content_ = Content::summary;
    QString text_;
    QLabel* placeholder_ = nullptr;
    std::unique_ptr<BackgroundTicket> ticket_;
};

// Shows the item selected in the desktop's file manager, else opens its folder.
void revealItem(const std::filesystem::path& path);

} // namespace ovra

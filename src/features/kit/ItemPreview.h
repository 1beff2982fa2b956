#pragma once
// The in-app, read-only preview of one found item: a picture decoded within bounds, the first
// kilobyte of a text file, or else its name, size and kind. It never hands the item to another
// program: a found launcher, script or program must not run because the user wanted to look.
#include <QWidget>

#include <filesystem>

class QLabel;

namespace ovra {

class ItemPreview : public QWidget {
    Q_OBJECT
public:
    enum class Content { picture, text, summary };

    static constexpr int textLimit = 1024;
    static constexpr int pictureLimit = 1600; // longest side decoded, in pixels

    explicit ItemPreview(std::filesystem::path path, QWidget* parent = nullptr);

    // Opens a preview window for the item and returns at once; the window deletes itself on close.
    static ItemPreview* show(const std::filesystem::path& path, QWidget* anchor = nullptr);

    Content content() const { return content_; }
    QString text() const { return text_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    Content content_ = Content::summary;
    QString text_;
};

// Shows the item selected in the desktop's file manager, else opens its folder.
void revealItem(const std::filesystem::path& path);

} // namespace ovra

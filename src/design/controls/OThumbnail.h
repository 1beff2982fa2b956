#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>

namespace ovra {

// The square preview of one file: its thumbnail when one can be made, else a symbol for its
// kind. Thumbnails are made on a small worker pool by the installed generator, by default
// bounded decoding of image files; a found file is never opened by another program.
class OThumbnail : public QWidget {
    Q_OBJECT
public:
    // A location "marked as a directory" is one whose text ends with '/'.
    struct Options {
        double side = 30;  // of the square
        double corner = 6; // radius of its corners
    };

    OThumbnail(QString location, Options options, QWidget* parent = nullptr);

    void setLocation(const QString& location);
    QString location() const { return location_; }
    bool hasImage() const { return !image_.isNull(); }

    static bool isPreviewable(const QString& location);
    static std::string icon(const QString& location);
    // Pixel side of a generation request: max(side x 2, 64) points at the screen's scale.
    static int requestPixels(double side, double scale);
    static double screenScale();

    // Makes a thumbnail of at most pixelSide x pixelSide, or nothing. Runs on a worker thread.
    using Generator = std::function<std::optional<QImage>(const QString& path, int pixelSide)>;
    static void setGenerator(Generator generator); // tests and the app; empty restores the default
    static std::optional<QImage> defaultGenerator(const QString& path, int pixelSide);

    QSize sizeHint() const override;

signals:
    void imageChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void load();

    QString location_;
    double side_;
    double corner_;
    QImage image_;
    quint64 generation_ = 0;
};

} // namespace ovra

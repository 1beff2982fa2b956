#pragma once
// What the render modes share: their private output folder with a count of the files written,
// the drawing of a widget into an image at a scale, the backdrop pages are drawn over, and the
// guard that puts back every setting and the theme a mode changed, also when it fails.
#include "design/tokens/OTheme.h"
#include "platform/files/PrivateFolder.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ovra {

class AppModel;
class Defaults;

// Which images a page render makes: all, or only those whose name (the file-name stem before
// the scheme) is listed.
struct RenderSelection {
    std::vector<std::string> only{};
    bool includes(const std::string& name) const;
};

// The folder a mode writes into: "ovra-icon" or "ovra-shots" below the user's data folder,
// private to the user, never through a link.
class RenderOutput {
public:
    static constexpr const char* iconFolder = "ovra-icon";
    static constexpr const char* shotsFolder = "ovra-shots";

    // Opens (creating) the folder `name` below the app's data folder; a failure leaves it
    // invalid, and every write then fails.
    explicit RenderOutput(const std::string& name);

    bool valid() const { return folder_.valid(); }
    // The folder's path, without a trailing slash (or the path it would have had).
    std::string path() const;
    // Encodes the image as PNG and writes it under `file`; false when nothing was written.
    bool write(const QImage& image, const std::string& file);
    int written() const { return written_; }

    // Prints `closing` + the folder path (+ `suffix`) and a line feed, or, when nothing was
    // written, why; the mode's exit status: 0 when a file was written, else 1.
    int finish(std::ostream& err, const std::string& closing, const std::string& suffix = {}) const;

private:
    PrivateFolder folder_;
    std::string path_;
    std::string error_;
    int written_ = 0;
};

// Draws `widget` (and its children) at its current size into an image of that size times
// `scale`, over a transparent canvas. The widget need not be shown; its layout is brought up
// to date first.
QImage drawWidget(QWidget& widget, double scale);

// Runs the current thread's event loop until `time` has passed.
void runEventLoopFor(std::chrono::milliseconds time);

// Two monitor readings of the model a short while apart, so that the rates and shares, which
// are differences between two readings, describe that while and not a few microseconds.
void takeTwoReadings(AppModel& model);

// Shows `widget` as a window that never reaches a screen and brings its layout up to date
// (word-wrapped texts get the height they need, content built on show appears), without
// waiting for timers or other threads.
void showOffscreen(QWidget& widget);

// Gives `widget` the width `width` and the height its content asks for at that width.
void fitHeightToWidth(QWidget& widget, int width);

// Forces the colour scheme on a widget and everything in it.
void forceScheme(QWidget& widget, bool dark);

// A widget that paints the app canvas (AppBackground) behind one page that fills it.
QWidget* overBackdrop(QWidget* page, QSize size);

// Switches animations off while it lives, so renders see final states, not the first frame
// of a fade or a growing bar.
class StillFrames {
public:
    StillFrames();
    ~StillFrames();
    StillFrames(const StillFrames&) = delete;
    StillFrames& operator=(const StillFrames&) = delete;

private:
    bool was_;
};

// Puts back, when it ends, every stored setting as it was when it was made (values changed,
// keys added or removed) and the current theme.
class SettingsRestorer {
public:
    explicit SettingsRestorer(std::shared_ptr<Defaults> defaults);
    ~SettingsRestorer();
    SettingsRestorer(const SettingsRestorer&) = delete;
    SettingsRestorer& operator=(const SettingsRestorer&) = delete;

    void restore();

private:
    std::shared_ptr<Defaults> defaults_;
    std::map<QString, QVariant> saved_;
    OTheme theme_;
    bool restored_ = false;
};

} // namespace ovra

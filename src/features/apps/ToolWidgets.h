#pragma once
// Small pieces shared by the app updates and optimisation pages: labels in colour tokens,
// an app's icon and a centred vertical list.
#include "design/ODynColor.h"

#include <QAbstractButton>
#include <QIcon>
#include <QWidget>

#include <filesystem>
#include <string>

class QLabel;

namespace ovra::tools {

QString q(const std::string& s);

// A label; with maxLines, wrapped and cut after that many lines.
QLabel* label(const QString& text, const QFont& font, ODynColor color, int maxLines = 0);
// A one-line label ending in "…" when it does not fit.
QLabel* elidedLabel(const QString& text, const QFont& font, ODynColor color);

// The icon of an app from its launcher (desktop entry), drawn at `side` points; loaded off the
// GUI thread, with a tile with a generic app symbol until then and when the desktop has none.
class AppIconView : public QWidget {
    Q_OBJECT
public:
    AppIconView(const std::filesystem::path& app, int side, QWidget* parent = nullptr);
    bool hasOwnIcon() const { return !icon_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon icon_;
};

// A segmented control of a few text segments; `changed` gets the chosen index.
class SegmentedSwitch : public QWidget {
    Q_OBJECT
public:
    struct Options {
        int width = 260; // of the whole switch
    };

    SegmentedSwitch(QStringList segments, int selected, Options options, QWidget* parent = nullptr);
    int selected() const { return selected_; }
    void setSelected(int index);
    QSize sizeHint() const override;

signals:
    void changed(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QStringList segments_;
    int selected_;
    int width_;
};

// An on/off switch that shows the state it is given; a click only reports the wish.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(bool on, QWidget* parent = nullptr);
    bool isOn() const { return on_; }
    QSize sizeHint() const override { return {36, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_;
};

} // namespace ovra::tools

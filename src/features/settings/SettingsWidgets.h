#pragma once
// Small pieces the settings cards share: stacks, the setting row, a link button and
// the style tile. GUI thread only.
#include "design/controls/OHoverable.h"
#include "design/motion/OMotion.h"
#include "design/tokens/ODynColor.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QRect>
#include <QWidget>

#include <string>
#include <vector>

namespace ovra {

class OButton;
class OCard;
class OTicker;

// The cards' texts as Qt takes them: the localised text for a key, and a plain string.
namespace settingsText {
QString L(const char* key);
QString q(const std::string& s);
} // namespace settingsText

// The cards' compact secondary button.
OButton* compactButton(const QString& text);

// A bare widget with a box layout (no margins) in the given direction.
QWidget* stackWidget(Qt::Orientation orientation, int spacing);
// Icon tile (36), title over subtitle, flexible space, trailing control.
QWidget* rowContent(const std::string& symbol, const ODynColors& colors, const QString& title, const QString& subtitle,
                    QWidget* trailing);
// Adds a row content at the top of a stackWidget column, with room around it for its tile's
// shadow (see `roomForRowTile`).
void addRowContent(QWidget& column, QWidget* row);
// Gives a card's content, a row content or a column that starts with one, the room its tile's
// shadow needs out of the card's padding; the content stays in place. Call after setContent.
void roomForRowTile(OCard& card);
// The same row inside an elevated card with padding 16.
QWidget* settingRow(const std::string& symbol, const ODynColors& colors, const QString& title, const QString& subtitle,
                    QWidget* trailing, const char* objectName);

// A text button drawn as a link in the caption font.
class SettingsLinkButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsLinkButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Its letters: the theme's accent, deepened (lightened in the dark) until it reads at 4.5:1
    // on a card; a link without an address is plain secondary text, as readable.
    static QColor inkColor(bool enabled, bool dark);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A menu picker drawn with the design's colours in either appearance: the closed box and its
// drop-down list follow light and dark (the platform style would keep its own light look).
class SettingsPicker : public OHoverable<QComboBox> {
    Q_OBJECT
public:
    explicit SettingsPicker(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    void showPopup() override;
    // The list's colours for the appearance (applied when the list opens).
    static QPalette popupPalette(bool dark);

protected:
    void paintEvent(QPaintEvent*) override;
};

// One glyph-style choice of a menu-bar item: the miniature over its short title. A change of
// selection made inside an animation transaction moves the tile's colours along it.
class SettingsStyleTile : public QAbstractButton {
    Q_OBJECT
public:
    SettingsStyleTile(std::string style, std::string icon, ODynColor tint, QWidget* parent = nullptr);
    const std::string& style() const { return style_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // How selected the tile looks at the frame time: 0 ... 1.
    double selectionAmount() const;
    QSize sizeHint() const override { return {64, 44}; }
    QSize minimumSizeHint() const override { return {48, 44}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string style_;
    std::string icon_;
    ODynColor tint_;
    bool selected_ = false;
    OAnimatedValue selection_{0};
    OTicker* ticker_ = nullptr;
};

} // namespace ovra

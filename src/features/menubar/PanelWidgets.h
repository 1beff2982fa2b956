#pragma once
// Small painted pieces of the tray panels: a rolling figure, a capsule bar, a symbol, a flat icon
// tile, a hairline divider, the process list and the power button.
// GUI thread only.
#include "design/tokens/ODynColor.h"
#include "features/menubar/PanelData.h"

#include <QAbstractButton>
#include <QFont>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace ovra {

class PanelMotion;

// A large figure that rolls its changed digits when the panel gives it a new text: drawn from
// the panel's motion state under `key` (the text at rest without one).
class RollingFigure : public QWidget {
    Q_OBJECT
public:
    RollingFigure(const PanelMotion* motion, std::string key, const QString& text, const QFont& font, ODynColor color,
                  QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    ODynColor color() const { return color_; }
    // The figure at rest: `text` in `color` (the motion state rolls to it under the same key).
    void setFigure(const QString& text, ODynColor color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const PanelMotion* motion_;
    std::string key_;
    QString text_;
    QFont font_;
    ODynColor color_;
};

class PanelBar : public QWidget {
    Q_OBJECT
public:
    struct Options {
        double height = 5;
        double minFill = 4;
        ODynColor track{};
        ODynColors fill{};              // one colour, or a gradient leading to trailing
        std::optional<double> marker{}; // target marker position (fraction)
        std::optional<double> width{};  // fixed width; none: stretches
        double fillStartOpacity = 1;    // the gradient's leading opacity when fill has one colour
        bool operator==(const Options&) const = default;
    };
    PanelBar(double fraction, Options options, QWidget* parent = nullptr);
    double fraction() const { return fraction_; }
    const Options& options() const { return options_; }
    void setBar(double fraction, Options options);
    // The fill's width in a bar `width` points wide.
    double fillWidth(double width) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applySize();

    double fraction_;
    Options options_;
};

class PanelSymbol : public QWidget {
    Q_OBJECT
public:
    struct Options {
        double size = 11;      // of the symbol
        double frameWidth = 0; // of the box it is centred in; 0: the symbol's own size
    };

    PanelSymbol(std::string name, ODynColor color, Options options, QWidget* parent = nullptr);
    const std::string& name() const { return name_; }
    void setName(const std::string& name);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string name_;
    double size_;
    ODynColor color_;
    double frame_;
};

// A flat icon tile: the first colour at 14 % behind the symbol in that colour.
class PanelTile : public QWidget {
    Q_OBJECT
public:
    PanelTile(std::string symbol, ODynColors colors, double size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {static_cast<int>(size_), static_cast<int>(size_)}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string symbol_;
    ODynColors colors_;
    double size_;
};

QWidget* panelDivider(int padding);

class ProcessList : public QWidget {
    Q_OBJECT
public:
    ProcessList(std::vector<PanelData::ProcessRow> rows, ProcKind kind, QWidget* parent = nullptr);
    const std::vector<PanelData::ProcessRow>& rows() const { return rows_; }
    void setRows(std::vector<PanelData::ProcessRow> rows);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<PanelData::ProcessRow> rows_;
    ProcKind kind_;
};

class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(std::string symbol, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {44, 26}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string symbol_;
};

} // namespace ovra

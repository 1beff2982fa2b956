#pragma once
// The pieces the tray panels are built from, each made from plain panel data: labels, rows and
// columns, rings, charts, chips, the rows of sensors, fans, interfaces and volumes, and the
// panels' header and footer. GUI thread only.
#include "design/charts/OLineChart.h"
#include "design/charts/OMiniRing.h"
#include "design/controls/OLabel.h"
#include "design/tokens/ODynColor.h"
#include "design/tokens/OFont.h"
#include "features/menubar/PanelData.h"
#include "features/menubar/PanelWidgets.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace ovra {

class AppModel;
struct PanelActions;

namespace PanelBuilders {

QString qs(const std::string& s);
QString loc(const char* key);
// `font` made smaller, down to `minScale` of its size, until `text` fits `width`; what still
// does not fit is cut by the caller.
QFont shrunkToFit(QFont font, const QString& text, double width, double minScale);
QFont tf(const OFontToken& t);
QFont sysFont(double size, QFont::Weight w, bool rounded = false, bool mono = false);

// A one-line label (see OLabel::Options for how it shrinks or shortens).
OLabel* text(const QString& s, const QFont& f, ODynColor c, OLabel::Options o = {});
// A row or column without margins in a new holder widget.
QHBoxLayout* hrow(QWidget*& holder, int spacing);
QVBoxLayout* vcol(QWidget*& holder, int spacing);

// Builders that take `set` give back there how the piece takes new values later.
template <class T>
using Set = std::function<void(const T&)>;

QWidget* metricChip(const QString& label, const QString& value, Set<QString>* set = nullptr);
QWidget* rateColumn(const char* symbol, ODynColor tint, const QString& label, double rate, Set<double>* set = nullptr);
// Incoming and outgoing rates side by side: incoming in the fourth ring colour, outgoing in the first.
struct RateFigure {
    const char* symbol;
    QString label;
    double bytesPerSecond;
};
// `set` takes the incoming and the outgoing rate.
QWidget* ratePair(const RateFigure& in, const RateFigure& out, Set<std::pair<double, double>>* set = nullptr);
// A download line over an upload line, each in its direction's colour; `set` takes their texts.
void addDownUpLines(QVBoxLayout* column, const std::string& down, const std::string& up, OLabel::Options options = {},
                    Set<std::pair<std::string, std::string>>* set = nullptr);

OMiniRing* ring(double fraction, ODynColors colors, OMiniRing::Options options, QWidget* centre);
// Moves `ring` to `fraction` unless it is there already (a move eases).
void moveRing(OMiniRing* ring, double fraction);
OLabel* ringCenterLabel(double fraction, double size, const std::string& suffix);
// A ring's stroke is centred on its edge, so half of it lies outside the ring's box: the holder
// keeps that half inside the panel's column instead of cut by its edge.
QWidget* insetRing(QWidget* ring, double stroke);
// The panel's main gauge. Without a figure (`known` false) the ring stays empty around "—".
QWidget* ringGauge(double fraction, bool known = true, Set<double>* set = nullptr);
OLineChart* chart(const std::vector<double>& values, ODynColors colors, OLineChart::Options options, int height);

// Two rate lines over one scale: the first filled, the second a plain line on top.
class DualChart : public QWidget {
public:
    explicit DualChart(const PanelData::RateChart& data);
    void setData(const PanelData::RateChart& data);
    // The chart below (the first series; it draws the frames of both) and the one over it.
    OLineChart* first() const { return first_; }
    OLineChart* second() const { return second_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    OLineChart* first_;
    OLineChart* second_;
};

// A capsule chip of a colour: symbol and text on the colour at 12 %.
class ThermalChipView : public QWidget {
public:
    explicit ThermalChipView(const PanelData::ThermalChip& chip);
    const PanelData::ThermalChip& chip() const { return chip_; }
    void setChip(const PanelData::ThermalChip& chip);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PanelData::ThermalChip chip_;
};

inline const QString kDash = QStringLiteral("—");

QWidget* legendRow(const QString& label, std::optional<std::int64_t> bytes, ODynColor colour,
                   Set<std::optional<std::int64_t>>* set = nullptr);
// The button that opens the monitor and the one that quits.
QWidget* footer(const PanelActions& actions);
// Shows what the panel of `metric` (none: the overview) is about on `chip` (hidden without one;
// see PanelData::panelSubject).
void showChip(OLabel* chip, const AppModel& model, std::optional<MenuMetric> metric);
QWidget* spinnerRow(int padding);
// Sensor and fan rows: name, bar, value.
QWidget* sensorRow(const TempReading& r, Set<TempReading>* set = nullptr);
QWidget* fanRow(const FanInfo& f, Set<FanInfo>* set = nullptr);
// The address line is there when `i` has an address: it is part of the row's shape.
QWidget* interfaceRow(const NetworkInterfaceInfo& i, Set<NetworkInterfaceInfo>* set = nullptr);
// The SMART badge is there when `v` earns it: it is part of the row's shape.
QWidget* volumeRow(const StorageHealth& v, Set<StorageHealth>* set = nullptr);
// The lead widget and the title in a row; `layout` gets the row for more on its right.
QWidget* header(QHBoxLayout*& layout, QWidget* lead, const QString& title);

} // namespace PanelBuilders
} // namespace ovra

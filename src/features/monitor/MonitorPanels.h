#pragma once
// The painted panels of the monitor cards: per-core bars, rings and heat map, the sensor
// centre, the memory bar and the interface list. Each paints card data from MonitorCards and
// keeps a fixed height that follows its data. GUI thread only.
#include "design/motion/OMotion.h"
#include "features/monitor/MonitorCards.h"
#include "features/monitor/NetworkCards.h"

#include <QWidget>

#include <vector>

namespace ovra {

class OTicker;

// The shown load of each core moving to its latest sample along one curve; a change in the
// number of cores lands at once. GUI thread only.
class CoreLoadMotion {
public:
    explicit CoreLoadMotion(OAnimation curve) : curve_(curve) {}
    // Each load moves when it shows: by half a device pixel or more of a drawing that moves
    // `pixelsPerUnit` logical pixels per unit of load on a display of ratio `dpr` (the other
    // loads keep heading where they were, so small changes add up). Returns whether any moved.
    bool setLoads(const std::vector<double>& loads, double now, double pixelsPerUnit = 1e9, double dpr = 1);
    double shown(std::size_t core, double now) const;
    bool animating(double now) const;
    // When the next frame is due: the first half device pixel any load moves.
    double nextFrame(double now, double pixelsPerUnit, double dpr) const;

private:
    OAnimation curve_;
    std::vector<OAnimatedValue> values_;
};

// One bar column per core, 96 pt high, bottom-aligned, 6 pt apart, index under each.
class CoreBarsView : public QWidget {
    Q_OBJECT
public:
    explicit CoreBarsView(QWidget* parent = nullptr);
    void setLoads(std::vector<double> loads);
    const std::vector<double>& loads() const { return loads_; }
    // The load a bar shows at the frame time: it eases out over 0.35 s to each new sample.
    double shownLoad(std::size_t core) const;
    static constexpr int height = 96;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double barPixels() const;

    std::vector<double> loads_;
    CoreLoadMotion motion_;
    OTicker* ticker_;
};

// Rings of 40 pt in up to 8 columns, split under cluster titles when the machine has them.
class CoreRingsView : public QWidget {
    Q_OBJECT
public:
    explicit CoreRingsView(QWidget* parent = nullptr);
    void setClusters(std::vector<RingCluster> clusters);
    const std::vector<RingCluster>& clusters() const { return clusters_; }
    // Height of a view of these clusters: titles, rows of rings 12 pt apart, 12 pt between clusters.
    static int heightFor(const std::vector<RingCluster>& clusters);
    // The fraction core `core`'s ring shows at the frame time: it eases over 0.35 s to each
    // new sample.
    double shownLoad(std::size_t core) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<RingCluster> clusters_;
    CoreLoadMotion motion_;
    OTicker* ticker_;
};

// One 12 pt strip per core of its last minute of load, grouped by cluster when known.
class CoreHeatView : public QWidget {
    Q_OBJECT
public:
    explicit CoreHeatView(QWidget* parent = nullptr);
    void setData(HeatMapData data);
    const HeatMapData& data() const { return data_; }
    static int heightFor(const HeatMapData& data);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HeatMapData data_;
};

// Sections of sensors in two columns: name, value and a coloured bar per sensor.
class SensorCentreView : public QWidget {
    Q_OBJECT
public:
    explicit SensorCentreView(QWidget* parent = nullptr);
    void setGroups(std::vector<SensorGroup> groups);
    const std::vector<SensorGroup>& groups() const { return groups_; }
    static int heightFor(const std::vector<SensorGroup>& groups);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<SensorGroup> groups_;
};

// The 10 pt capsule of memory kinds over the neutral track.
class MemoryBarView : public QWidget {
    Q_OBJECT
public:
    explicit MemoryBarView(QWidget* parent = nullptr);
    void setRows(std::vector<BreakdownRowData> rows);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<BreakdownRowData> rows_;
};

// Every interface: symbol, name, rates or the not-connected badge, and its addresses.
class InterfacesView : public QWidget {
    Q_OBJECT
public:
    explicit InterfacesView(QWidget* parent = nullptr);
    void setEntries(std::vector<InterfaceEntryData> entries);
    const std::vector<InterfaceEntryData>& entries() const { return entries_; }
    static int heightFor(const std::vector<InterfaceEntryData>& entries);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<InterfaceEntryData> entries_;
};

// A big rate: symbol and label over the rate in the large mono font.
class RateView : public QWidget {
    Q_OBJECT
public:
    RateView(QString label, ODynColor color, std::string symbol, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString value() const { return value_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    ODynColor color_;
    std::string symbol_;
    QString value_;
};

// The machine card's label-over-value columns, 24 pt apart, each at least 60 pt wide.
class InfoColumnsView : public QWidget {
    Q_OBJECT
public:
    explicit InfoColumnsView(QWidget* parent = nullptr);
    void setColumns(std::vector<InfoColumnData> columns);
    const std::vector<InfoColumnData>& columns() const { return columns_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static std::vector<double> measure(const std::vector<InfoColumnData>& columns);
    std::vector<InfoColumnData> columns_;
    std::vector<double> widths_; // of columns_, measured when they change
};

} // namespace ovra

#pragma once
#include "design/tokens/ODynColor.h"
#include "features/monitor/MonitorCards.h"
#include "features/monitor/NetworkCards.h"

#include <QWidget>

#include <vector>

namespace ovra {

// A column of label-value rows painted in one widget.
class RowsView : public QWidget {
    Q_OBJECT
public:
    enum class Style {
        stat,     // caption label, mono value (statRow, tempRow)
        info,     // caption label, emphasised value truncated in the middle (network rows)
        process,  // body name truncated in the middle, mono secondary value
        breakdown // a dot in the row colour, caption label, mono value
    };
    struct Row {
        QString label;
        QString value;
        ODynColor valueColor = {};
        ODynColor dot = {}; // breakdown rows and latency rows
        bool badge = false; // the value as a badge in valueColor
        bool latency = false;
        bool placeholder = false;
        int bars = -1;     // signal rows: lit bars of four
        bool note = false; // a lone tertiary caption
    };

    RowsView(Style style, int spacing, QWidget* parent = nullptr);
    friend bool operator==(const Row& a, const Row& b);
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static std::vector<Row> fromStats(const std::vector<StatRowData>& rows);
    static std::vector<Row> fromNet(const std::vector<NetRowData>& rows);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double rowHeight() const;
    Style style_;
    int spacing_;
    std::vector<Row> rows_;
};

} // namespace ovra

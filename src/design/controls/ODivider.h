#pragma once

#include "design/tokens/OColor.h"

#include <QWidget>

namespace ovra {

// A horizontal rule one pixel thick in a colour token, with `padding` of empty room above and
// below it. As wide as its column lets it be.
class ODivider : public QWidget {
    Q_OBJECT
public:
    struct Options {
        int padding = 0;
        ODynColor color = OColor::hairline;
    };

    explicit ODivider(QWidget* parent = nullptr);
    explicit ODivider(Options options, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {10, 1 + 2 * options_.padding}; }
    const Options& options() const { return options_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Options options_;
};

} // namespace ovra

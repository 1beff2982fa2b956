#pragma once

#include "design/charts/ORingGauge.h"

namespace ovra {

// The busy indicator: a spinning ring gauge in the theme's gradient with an empty centre,
// announced as loading.
class OSpinner : public ORingGauge {
    Q_OBJECT
public:
    // The ring's outer diameter and line width.
    struct Options {
        double size = 16;
        double lineWidth = 2.5;
    };

    explicit OSpinner(Options options, QWidget* parent = nullptr);
};

} // namespace ovra

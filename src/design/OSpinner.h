#pragma once

#include "design/ORingGauge.h"

namespace ovra {

// The busy indicator: a spinning ring gauge in the theme's gradient with an empty centre,
// announced as loading.
class OSpinner : public ORingGauge {
    Q_OBJECT
public:
    OSpinner(double size, double lineWidth, QWidget* parent = nullptr);
};

} // namespace ovra

#pragma once
#include <QObject>

namespace ovra {

// Tells what animates for as long as it is shown (a live dot's pulse) that the desktop's
// reduce-motion preference changed while it runs: such a motion stops or starts again then,
// where an animation that runs once looks at the preference when it begins. GUI thread only.
class OMotionChanges : public QObject {
    Q_OBJECT
public:
    static OMotionChanges& instance();

signals:
    // OMotion::setReduceMotion changed the preference to `on`.
    void reduceMotionChanged(bool on);

private:
    OMotionChanges() = default;
};

} // namespace ovra

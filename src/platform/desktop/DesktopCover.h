#pragma once
// A window that cannot be seen over parts of the desktop, through the X server a Wayland
// compositor runs for X clients (Xwayland), which hears the pointer only while it is over an X
// window: while it covers `reach`, a press there is heard (DesktopInputWatch) and goes to nothing
// under it (it is the press that closes a passing window). It never takes the keyboard, and a
// press outside `reach` goes where it would. Elsewhere every press is heard without it, and
// cover() does nothing. Should the GUI thread stand still for a second, the cover
// comes down by itself (CoverGuard), and goes up again once the thread runs. GUI thread.
#include "platform/desktop/ScreenArea.h"

#include <QObject>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <vector>

namespace ovra {

class CoverGuard;

class DesktopCover : public QObject {
    Q_OBJECT
public:
    explicit DesktopCover(QObject* parent = nullptr);
    ~DesktopCover() override;
    DesktopCover(const DesktopCover&) = delete;
    DesktopCover& operator=(const DesktopCover&) = delete;

    // Covers `reach` (in the app's pixels, which `screens` maps to the X server's) until
    // uncover() or the next cover(). False when nothing covers it.
    bool cover(const QRegion& reach, const std::vector<ScreenArea>& screens);
    void uncover();
    bool covering() const { return covering_; }

private:
    void answer();

    std::uint32_t window_ = 0; // once made
    std::uint32_t colours_ = 0;
    bool covering_ = false;
    QRegion covered_;                   // what it covers while covering_
    std::vector<ScreenArea> screens_;   // the screens it was mapped for
    std::unique_ptr<CoverGuard> guard_; // once it went up
};

} // namespace ovra

#pragma once
// The drop-down of a tray item: a frameless tool window placed below the click (above it when
// the screen has no room below), clamped to the screen, closing when it loses activation (a
// click elsewhere) or on Escape. It remembers which item it showed and when it closed, so the click on the
// item that closed it by pressing outside does not reopen it. GUI thread only.
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace ovra {

class MenuBarPopover : public QWidget {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto reopenGuard = std::chrono::milliseconds(300);
    static constexpr QSize fallbackSize{280, 360};
    static constexpr int gap = 14; // between the click and the panel's edge

    explicit MenuBarPopover(std::function<Clock::time_point()> clock = {}, QWidget* parent = nullptr);

    // Shows `panel` (taking it) for item `id` near `anchor` (screen point; none: the pointer).
    void showPanel(const QString& id, QWidget* panel, std::optional<QPoint> anchor);
    void closePanel();
    const QString& shownId() const { return shownId_; }
    QWidget* panel() const { return panel_; }
    // The same item's click arrives right after the press outside that closed its panel.
    bool closedJustNowFor(const QString& id) const;

    // Top-left of a panel of `size` for a click at `anchor` on a screen of `available` geometry.
    static QPoint placement(QSize size, QPoint anchor, const QRect& available);
    // A hosted panel's size, with a non-positive width or height replaced by the fallback.
    static QSize fittingSize(QSize hint);

signals:
    void closed(const QString& id);

protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();

    std::function<Clock::time_point()> clock_;
    QPointer<QWidget> panel_;
    QString shownId_;
    QString closedId_;
    std::optional<Clock::time_point> closedAt_;
    std::optional<QPoint> anchor_;
};

} // namespace ovra

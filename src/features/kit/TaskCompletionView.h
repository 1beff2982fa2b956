#pragma once
// The completion panel of a finished task: a check mark, a headline number that counts up over
// 0.9 s, a detail line and up to two buttons (a secondary one such as undo, and done). When
// it comes on screen the check mark pops in on a spring and the buttons fade in with it; with
// reduce motion on, all of it shows at once. Driven by the frame clock, GUI thread only.
#include "design/motion/OMotion.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

namespace ovra {

class OLabel;
class OButton;
class OTicker;

class TaskCompletionView : public QWidget {
    Q_OBJECT
public:
    struct Button {
        QString title;
        std::function<void()> action;
    };
    static constexpr double countUpSeconds = 0.9;
    static constexpr OAnimation popSpring = OAnimation::spring(0.5, 0.55);
    // The check mark's scale at a pop amount: 0.3 hidden, 1 in place.
    static double checkScale(double pop) { return 0.3 + 0.7 * pop; }

    TaskCompletionView(std::int64_t animateTo, std::function<QString(std::int64_t)> metricText, QString detail,
                       std::optional<Button> secondary, std::optional<Button> done, QWidget* parent = nullptr);

    // The headline of a task that freed `bytes`: "已释放 %@" with the size.
    static QString freedText(std::int64_t bytes);
    // The number shown t seconds into the count-up (an ease-out cubic, truncated).
    static std::int64_t countValue(std::int64_t target, double t);
    std::int64_t shown() const { return shown_; }
    QString headline() const;
    OButton* secondaryButton() const { return secondary_; }
    OButton* doneButton() const { return done_; }
    // Gives the focus to the first button (the secondary one, else done). While the buttons fade
    // in, the view holds the focus and hands it to that button once they are live.
    void focusButton();
    // How far the pop has come at the frame time: 0 before, 1 settled (the spring overshoots).
    double popAmount() const;
    // The opacity of the button row now (the pop, within 0...1).
    double buttonOpacity() const;
    // Where the check mark (filled with the success gradient) lies at rest.
    QRectF checkMarkRect() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Takes the frame at `now`; whether anything still moves.
    bool frame(double now);
    void setShown(std::int64_t value);

    std::int64_t target_;
    std::function<QString(std::int64_t)> metricText_;
    std::int64_t shown_ = 0;
    OLabel* headline_ = nullptr;
    OButton* secondary_ = nullptr;
    OButton* done_ = nullptr;
    QWidget* buttons_ = nullptr;
    // While the row fades in, a picture of it is drawn in its place (the buttons keep their own
    // effects, which cannot nest in an opacity effect); the live row returns once settled.
    QPixmap buttonPicture_;
    QPointer<QWidget> refocus_; // the button the focus returns to once the row is live again
    QImage checkGlyph_;         // the check mark in its gradient, made once per size and appearance
    bool checkGlyphDark_ = false;
    bool buttonsFading_ = false;
    OAnimatedValue pop_{0, popSpring};
    double countStart_ = 0;
    bool counting_ = false;
    bool started_ = false;
    OTicker* ticker_ = nullptr;
};

} // namespace ovra

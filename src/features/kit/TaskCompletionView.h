#pragma once
// The completion panel of a finished task: a check mark, a headline number that counts up over
// 0.9 s, a detail line and up to two buttons (a secondary one such as undo, and done).
#include <QElapsedTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QTimer;

namespace ovra {

class FeatureLabel;
class OButton;

class TaskCompletionView : public QWidget {
    Q_OBJECT
public:
    struct Button {
        QString title;
        std::function<void()> action;
    };
    static constexpr double countUpSeconds = 0.9;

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

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void step();
    void setShown(std::int64_t value);

    std::int64_t target_;
    std::function<QString(std::int64_t)> metricText_;
    std::int64_t shown_ = 0;
    FeatureLabel* headline_ = nullptr;
    OButton* secondary_ = nullptr;
    OButton* done_ = nullptr;
    QTimer* timer_ = nullptr;
    QElapsedTimer clock_;
    bool started_ = false;
};

} // namespace ovra

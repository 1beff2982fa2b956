#pragma once

#include <QWidget>

class QLabel;

namespace ovra {

// A page header: title, optional subtitle and a trailing widget pushed to the far edge.
class OHeaderBar : public QWidget {
    Q_OBJECT
public:
    OHeaderBar(const QString& title, const QString& subtitle, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; } // null when the subtitle is empty

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColors();

    QLabel* title_;
    QLabel* subtitle_ = nullptr;
};

} // namespace ovra

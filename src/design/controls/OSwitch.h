#pragma once

#include <QAbstractButton>

namespace ovra {

// The on/off switch. By default a click flips it; a switch whose state is owned elsewhere sets
// `followsClick = false`: it shows the state it is given (setChecked) and a click only reports
// the wish through clicked(). Two looks: a solid track (settings) and a gradient track with an
// outline when off (tool lists). GUI thread only.
class OSwitch : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { solid, gradient };
    struct Options {
        Look look = Look::solid;
        bool followsClick = true;
    };

    explicit OSwitch(QWidget* parent = nullptr);
    explicit OSwitch(Options options, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {36, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    Options options_;
};

} // namespace ovra

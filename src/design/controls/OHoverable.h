#pragma once

#include <QEnterEvent>
#include <QEvent>

namespace ovra {

// A widget of class `Base` that knows whether the pointer is over it and repaints when that
// changes, for rows and controls whose look has a hover state. GUI thread only.
template <class Base>
class OHoverable : public Base {
public:
    using Base::Base;
    bool hovered() const { return hovered_; }

protected:
    void enterEvent(QEnterEvent* event) override {
        hovered_ = true;
        this->update();
        Base::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        hovered_ = false;
        this->update();
        Base::leaveEvent(event);
    }

private:
    bool hovered_ = false;
};

} // namespace ovra

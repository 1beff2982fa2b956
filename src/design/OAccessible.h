#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace ovra {

// What assistive technology sees of a painted component: its role, name and value, or nothing.
struct OAccessible {
    // Marks w as a component with this role; its name is the widget's accessibleName.
    static void describe(QWidget* w, QAccessible::Role role);
    static void setValue(QWidget* w, const QString& value);
    // Hidden components (and their children) are reported invisible and ignored.
    static void hide(QWidget* w);
};

} // namespace ovra

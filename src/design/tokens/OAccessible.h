#pragma once

#include <QAccessible>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace ovra {

// One painted part of a component that assistive technology sees as its own element.
struct OAccessibleItem {
    QString name;
    QString value;
    QRectF rect; // in the component's coordinates
    QAccessible::Role role = QAccessible::Button;
};

// What assistive technology sees of a painted component: its role, name and value, or nothing.
struct OAccessible {
    // Marks w as a component with this role; its name is the widget's accessibleName.
    static void describe(QWidget* w, QAccessible::Role role);
    static void setValue(QWidget* w, const QString& value);
    // Hidden components (and their children) are reported invisible and ignored.
    static void hide(QWidget* w);
    // The painted parts of a described component, read afresh whenever they are asked for.
    static void setItems(QWidget* w, std::function<std::vector<OAccessibleItem>()> items);
};

} // namespace ovra

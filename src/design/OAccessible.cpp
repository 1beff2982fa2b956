/*
 * Describes widgets to Qt's accessibility through dynamic properties kept on the widgets
 * themselves. The public functions write these properties, and the factory makes a Described for a
 * widget that carries a role. Described reads the value and the hidden mark at each query, so
 * later changes show, but takes the role once, at construction.
 */
#include "design/OAccessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace ovra {

namespace {

constexpr const char* kRole = "oA11yRole";
constexpr const char* kValue = "oA11yValue";
constexpr const char* kHidden = "oA11yHidden";

bool hiddenInTree(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p->property(kHidden).toBool()) return true;
    return false;
}

class Described : public QAccessibleWidget {
public:
    explicit Described(QWidget* w) : QAccessibleWidget(w, static_cast<QAccessible::Role>(w->property(kRole).toInt())) {}

    QString text(QAccessible::Text t) const override {
        if (hiddenInTree(widget())) return {};
        if (t == QAccessible::Value) return widget()->property(kValue).toString();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (hiddenInTree(widget())) s.invisible = true;
        return s;
    }

    // The component counts as one element, whatever child widgets it is built from.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    // Null passes the object on, so widgets without a role keep Qt's usual interface.
    if (!w || !w->property(kRole).isValid()) return nullptr;
    return new Described(w);
}

void install() {
    // The static's initializer runs once, so repeated calls register one factory.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

void OAccessible::describe(QWidget* w, QAccessible::Role role) {
    install();
    w->setProperty(kRole, static_cast<int>(role));
}

void OAccessible::setValue(QWidget* w, const QString& value) { w->setProperty(kValue, value); }

void OAccessible::hide(QWidget* w) {
    install();
    // Without a role the factory would pass the widget over and the hidden mark would go unread; a
    // role already set is kept.
    if (!w->property(kRole).isValid()) w->setProperty(kRole, static_cast<int>(QAccessible::NoRole));
    w->setProperty(kHidden, true);
}

} // namespace ovra

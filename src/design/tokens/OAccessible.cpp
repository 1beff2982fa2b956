/*
 * Answers Qt's accessibility queries for painted widgets from dynamic properties set on them. A
 * factory gives each widget that has a role property a Described interface, which reports its
 * value and hidden state. Painted parts come from a callback held by an ItemSource child of the
 * widget, and each part is represented by an ItemElement that knows just its index. Elements look
 * their item up again at each query, so they follow the component's current list.
 */
#include "design/tokens/OAccessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace ovra {

namespace {

constexpr const char* kRole = "oA11yRole";
constexpr const char* kValue = "oA11yValue";
constexpr const char* kHidden = "oA11yHidden";

// Hiding is inherited: the walk starts at w itself and goes up through its parents, so one hidden
// ancestor is enough.
bool hiddenInTree(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p->property(kHidden).toBool()) return true;
    return false;
}

// Owns the element of each painted part handed out so far; they live as long as the component.
class ItemSource : public QObject {
public:
    // As a child of w it is destroyed with the widget, and the object name set here is what
    // itemSource() searches for.
    ItemSource(QWidget* w, std::function<std::vector<OAccessibleItem>()> items) : QObject(w), items_(std::move(items)) {
        setObjectName(QStringLiteral("oA11yItems"));
    }
    ~ItemSource() override {
        // The elements have no QObject behind them whose destruction would remove them from Qt's
        // registry, so they are deleted here by id.
        for (const auto id : ids_) QAccessible::deleteAccessibleInterface(id);
    }
    std::vector<OAccessibleItem> items() const { return items_ ? items_() : std::vector<OAccessibleItem>{}; }
    QAccessibleInterface* element(QWidget* w, int index);

private:
    std::function<std::vector<OAccessibleItem>()> items_;
    // The id at position i belongs to the element with index i. The list grows but does not shrink
    // while the source lives.
    std::vector<QAccessible::Id> ids_;
};

// The search stops at direct children, otherwise the source of a nested component could be taken
// for this widget's own.
ItemSource* itemSource(const QWidget* w) {
    return w ? w->findChild<ItemSource*>(QStringLiteral("oA11yItems"), Qt::FindDirectChildrenOnly) : nullptr;
}

// Holds no copy of its item. If the list shrinks from three items to two, the element with index 2
// stays registered but turns invalid, with no text, an empty rectangle and NoRole.
class ItemElement : public QAccessibleInterface {
public:
    ItemElement(QWidget* w, int index) : widget_(w), index_(index) {}
    int index() const { return index_; }

    bool isValid() const override { return current().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return widget_ ? widget_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(widget_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        const auto item = current();
        if (!item) return {};
        if (t == QAccessible::Name) return item->name;
        if (t == QAccessible::Value) return item->value;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto item = current();
        if (!item) return {};
        // Rounds outwards so the whole part is covered: x 1.5 with width 10 spans 1.5 to 11.5 and
        // becomes x 1 with width 11. An item was found, so widget_ is not null here.
        const QRect r = item->rect.toAlignedRect();
        return QRect(widget_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        const auto item = current();
        return item ? item->role : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!widget_ || !widget_->isVisible() || !current()) s.invisible = true;
        return s;
    }

private:
    // Runs the component's callback on each call, so that callback should stay cheap. Gives
    // nothing once the widget or its source is gone or the index is past the end.
    std::optional<OAccessibleItem> current() const {
        const auto* source = itemSource(widget_.data());
        if (!source) return std::nullopt;
        auto items = source->items();
        if (index_ < 0 || static_cast<std::size_t>(index_) >= items.size()) return std::nullopt;
        return std::move(items[static_cast<std::size_t>(index_)]);
    }

    QPointer<QWidget> widget_;
    int index_;
};

QAccessibleInterface* ItemSource::element(QWidget* w, int index) {
    if (index < 0) return nullptr;
    // Fills all gaps up to index so that position and element index stay equal: asking for 2 first
    // registers 0, 1 and 2. Later calls return the same element for the same index.
    while (ids_.size() <= static_cast<std::size_t>(index))
        ids_.push_back(QAccessible::registerAccessibleInterface(new ItemElement(w, static_cast<int>(ids_.size()))));
    return QAccessible::accessibleInterface(ids_[static_cast<std::size_t>(index)]);
}

class Described : public QAccessibleWidget {
public:
    // The role is read once, at construction, while the value, hidden mark and items are read at
    // each query.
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

    // Counts painted parts only, so child widgets are not listed. A hidden component reports no
    // children, which also makes child() and childAt() return null.
    int childCount() const override {
        const auto* source = itemSource(widget());
        return source && !hiddenInTree(widget()) ? static_cast<int>(source->items().size()) : 0;
    }
    QAccessibleInterface* child(int index) const override {
        auto* source = itemSource(widget());
        if (!source || index < 0 || index >= childCount()) return nullptr;
        return source->element(widget(), index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // An element of another component, or one whose index is now past the end, is not a child
        // and gives -1.
        const auto* item = dynamic_cast<const ItemElement*>(child);
        return item && item->parent() == this && item->index() < childCount() ? item->index() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // x and y are screen coordinates, like rect(). Where parts overlap, the lowest index wins.
        for (int i = 0, n = childCount(); i < n; ++i)
            if (auto* c = child(i); c && c->rect().contains(x, y)) return c;
        return nullptr;
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    // Null leaves the object to Qt's other factories, so widgets without a role keep their
    // standard interface.
    if (!w || !w->property(kRole).isValid()) return nullptr;
    return new Described(w);
}

void install() {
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

void OAccessible::setItems(QWidget* w, std::function<std::vector<OAccessibleItem>()> items) {
    // The old source goes first, so that itemSource() finds a single one; its elements are deleted
    // along with it.
    delete itemSource(w);
    new ItemSource(w, std::move(items));
}

void OAccessible::setValue(QWidget* w, const QString& value) { w->setProperty(kValue, value); }

void OAccessible::hide(QWidget* w) {
    install();
    // Without a role property the factory would pass the widget over and the hidden mark would go
    // unread. A role already set is kept.
    if (!w->property(kRole).isValid()) w->setProperty(kRole, static_cast<int>(QAccessible::NoRole));
    w->setProperty(kHidden, true);
}

} // namespace ovra

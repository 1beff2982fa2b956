#pragma once
// The screen before a module's first scan: a glowing tile, title, explanation, the start button
// (Return), an optional second button and a row of fact chips. GUI thread only.
#include "design/tokens/ODynColor.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class ModuleIdleHero : public QWidget {
    Q_OBJECT
public:
    struct Fact {
        std::string icon;
        QString text; // shown as given (already looked up)
        ODynColor tint;
    };
    struct Content {
        std::string icon;
        ODynColors colors;
        QString title;    // lookup key
        QString subtitle; // lookup key; may be empty
        QString buttonTitle;
        std::vector<Fact> facts = {};
        std::optional<QString> secondaryTitle = {};
        std::function<void()> secondaryAction = {};
        std::function<void()> action = {};
    };
    explicit ModuleIdleHero(Content content, QWidget* parent = nullptr);

    const std::vector<Fact>& facts() const { return content_.facts; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Content content_;
    QWidget* tile_ = nullptr;
};

} // namespace ovra

#pragma once

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

class QColor;
class QPainter;
class QRectF;

namespace ovra {

struct OSymbolPen;

// Every hand-drawn symbol by name. The design system's own set is always there; a screen family
// extends it with a named set of its own, whose symbols draw in place of the design's of the same
// name when that set is asked for, and which falls back to the design set for every other name.
// Sets are added once and never replaced, so a symbol found stays valid. Any thread.
class OSymbolRegistry {
public:
    // How a symbol meets the painter: composed on a layer of its own (its cut-outs clear only its
    // own pixels), or drawn straight onto the target (symbols without cut-outs).
    enum class Canvas { layer, direct };
    struct Symbol {
        template <class Draw>
        requires std::is_invocable_v<Draw&, OSymbolPen&> Symbol(Draw d, Canvas c = Canvas::layer)
            : draw(std::move(d)), canvas(c) {}
        std::function<void(OSymbolPen&)> draw; // on the 24 x 24 grid
        Canvas canvas = Canvas::layer;
    };
    using Set = std::map<std::string, Symbol, std::less<>>;
    // A symbol drawn straight onto the target.
    static Symbol direct(std::function<void(OSymbolPen&)> draw) { return {std::move(draw), Canvas::direct}; }

    static OSymbolRegistry& shared();

    // Adds the set `name` unless it is there already.
    void extend(std::string_view name, Set symbols);
    bool hasSet(std::string_view name) const;
    // The symbol `name` of `set` (the design set's when the set lacks it); null when unknown.
    const Symbol* find(std::string_view name, std::string_view set = {}) const;
    // The names of the design set, sorted.
    QStringList names() const;
    // Draws `name` in the square centred in `rect`; an unknown name draws a dotted circle.
    void draw(QPainter& p, const QRectF& rect, std::string_view name, const QColor& color, std::string_view set = {}) const;

private:
    OSymbolRegistry();
    mutable std::shared_mutex mutex_;
    Set design_;
    std::map<std::string, Set, std::less<>> sets_;
};

} // namespace ovra

#pragma once

#include "design/tokens/ODynColor.h"

#include <QList>

#include <string>

namespace ovra {

// A colour theme. Equality is by id only.
struct OTheme {
    std::string id;
    std::string name; // Simplified Chinese source text; shown through oLoc
    ODynColors gradient;
    ODynColors ring;
    ODynColor accent;
    bool menuBarColored = false;

    bool operator==(const OTheme& other) const { return id == other.id; }

    static const OTheme& aurora();
    static const OTheme& ocean();
    static const OTheme& sunset();
    static const OTheme& terminal();
    static const OTheme& magenta();
    static const OTheme& graphite();
    static const QList<OTheme>& all();
    // The theme of all() whose id equals id exactly, else aurora.
    static const OTheme& byID(const std::string& id);
};

// Holder of the theme that theme-derived colours read. Written on the GUI thread.
class OThemeStore {
public:
    static OTheme current();
    static void setCurrent(const OTheme& theme);
};

} // namespace ovra

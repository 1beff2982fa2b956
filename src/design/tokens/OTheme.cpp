/*
 * Defines the built-in themes, finds them by id and keeps the current one. Each theme is built on
 * first use and then lives until the process ends. The store holds its own copy, starting as
 * aurora, and both reading and replacing it go through one mutex.
 */
#include "design/tokens/OTheme.h"

#include "design/tokens/OColor.h"

#include <mutex>

namespace ovra {

namespace {

OTheme make(const char* id, const char* name, ODynColors gradient, ODynColors ring, ODynColor accent, bool menuBar) {
    return OTheme{id, name, std::move(gradient), std::move(ring), accent, menuBar};
}

std::mutex& storeMutex() {
    static std::mutex m;
    return m;
}

// The reference may be used only while storeMutex() is held, as both OThemeStore methods do.
OTheme& storeValue() {
    static OTheme current = OTheme::aurora();
    return current;
}

} // namespace

// Ring order matters, since OColor picks ring colours by position: ring(0) is the upload colour
// and ring(3) the download colour. Each theme here has four entries, so 0 to 3 do not wrap.
const OTheme& OTheme::aurora() {
    static const OTheme t =
        make("aurora", "极光", {OColor::auroraBlue, OColor::auroraViolet, OColor::auroraOrchid},
             {OColor::ringRose, OColor::ringLav, OColor::ringPeri, OColor::ringMint}, OColor::auroraViolet, false);
    return t;
}

const OTheme& OTheme::ocean() {
    static const OTheme t = make("ocean", "深海", {{0x2E7BE6, 0x5AA6F5}, {0x2AA9C4, 0x63D3E6}, {0x1FB89B, 0x6FE6C8}},
                                 {{0x2E7BE6, 0x6FB2FF}, {0x2AA9C4, 0x76D8EA}, {0x1FB89B, 0x7FEAD0}, {0x4FD1C5, 0xA6F0E6}},
                                 {0x2AA9C4, 0x63D3E6}, true);
    return t;
}

const OTheme& OTheme::sunset() {
    static const OTheme t = make("sunset", "暖阳", {{0xF2762E, 0xFF9B57}, {0xE8578A, 0xFF89B4}, {0xC85CD8, 0xDC9AEC}},
                                 {{0xF2A03E, 0xFFC46B}, {0xF2762E, 0xFF9B57}, {0xE8578A, 0xFF89B4}, {0xC85CD8, 0xDC9AEC}},
                                 {0xE8578A, 0xFF89B4}, true);
    return t;
}

const OTheme& OTheme::terminal() {
    static const OTheme t = make("terminal", "终端", {{0x1FA35A, 0x37D989}, {0x1FB87A, 0x35DEA0}, {0x4FD1B5, 0x7FEAD0}},
                                 {{0x1FA35A, 0x37D989}, {0x1FB87A, 0x35DEA0}, {0x4FD1B5, 0x7FEAD0}, {0x9BE8A8, 0xB8F0C2}},
                                 {0x1FB87A, 0x35DEA0}, true);
    return t;
}

const OTheme& OTheme::magenta() {
    static const OTheme t = make("magenta", "品红", {{0xC2379E, 0xE86FC0}, {0x9B4BD8, 0xB884F0}, {0x6C5CE0, 0x9A8FF0}},
                                 {{0xE070AC, 0xF0A8CE}, {0xC2379E, 0xE86FC0}, {0x9B4BD8, 0xB884F0}, {0x6C5CE0, 0x9A8FF0}},
                                 {0xC2379E, 0xE86FC0}, true);
    return t;
}

// The first ring entry has the values of OColor::auroraBlue, so what is drawn with ring(0) stays
// blue beside the greys.
const OTheme& OTheme::graphite() {
    static const OTheme t = make("graphite", "石墨", {{0x596274, 0x8A93A8}, {0x6E7688, 0x9AA3B8}, {0x8A93A8, 0xB4BCCE}},
                                 {{0x5478F0, 0x7C97F2}, {0x6E7688, 0x9AA3B8}, {0x8A93A8, 0xB4BCCE}, {0xA6AEC0, 0xC8CFDC}},
                                 {0x6E7688, 0x9AA3B8}, false);
    return t;
}

// The list holds copies of the themes. A new theme has to be added here too, or byID() will not
// find it.
const QList<OTheme>& OTheme::all() {
    static const QList<OTheme> list{aurora(), ocean(), sunset(), terminal(), magenta(), graphite()};
    return list;
}

// Ids must match exactly, including case; an unknown one gives aurora.
const OTheme& OTheme::byID(const std::string& id) {
    for (const auto& t : all())
        if (t.id == id) return t;
    return aurora();
}

// Returns a copy, made before the lock is released, so a caller can keep using it while another
// thread changes the theme.
OTheme OThemeStore::current() {
    std::lock_guard lock(storeMutex());
    return storeValue();
}

// Only stores the theme; nothing is repainted from here, and the new colours show when they are
// next read.
void OThemeStore::setCurrent(const OTheme& theme) {
    std::lock_guard lock(storeMutex());
    storeValue() = theme;
}

} // namespace ovra

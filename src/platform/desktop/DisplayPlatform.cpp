#include "platform/desktop/DisplayPlatform.h"

#include <cstdlib>

namespace ovra {

std::optional<std::string> DisplayPlatform::chosen(const Environment& environment) {
    const auto set = [&](const char* name) {
        const auto value = environment(name);
        return value && !value->empty();
    };
    if (set("QT_QPA_PLATFORM")) return std::nullopt;
    if (!set("WAYLAND_DISPLAY") || !set("DISPLAY")) return std::nullopt;
    return std::string("xcb;wayland");
}

DisplayPlatform::Environment DisplayPlatform::processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

} // namespace ovra

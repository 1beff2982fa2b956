/*
 * Reads a startup token from the environment and writes one back, both through the same check.
 */
#include "platform/desktop/ActivationToken.h"

#include <QtGlobal>

#include <algorithm>

namespace ovra {

bool ActivationToken::wellFormed(const QByteArray& token) {
    // Bytes from 0x80 up fail either way: as negative chars the first comparison, as unsigned ones
    // the second.
    return !token.isEmpty() && token.size() <= 200 &&
           std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

QByteArray ActivationToken::fromEnvironment() {
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const QByteArray token = qgetenv(name);
        if (wellFormed(token)) return token;
    }
    return {};
}

void ActivationToken::spendOnNextActivation(const QByteArray& token) {
    if (wellFormed(token)) qputenv("XDG_ACTIVATION_TOKEN", token);
}

} // namespace ovra

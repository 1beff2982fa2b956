/*
 * Decides whether a location text may be used, and hands back the caller's own text rather than a
 * form normalised by QUrl.
 */
#include "infrastructure/updates/FeedLocation.h"

#include "platform/network/LoopbackAddress.h"

#include <QUrl>

namespace ovra {

std::optional<std::string> acceptedLocation(const std::string& text, FeedLocationPolicy policy) {
    if (text.empty()) return std::nullopt;
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return text;
    if (scheme == QLatin1String("http") && policy.allowLoopbackHttp) {
        const QString host = url.host();
        // Only the name localhost is matched as text; a host in address form has to pass the
        // loopback test.
        if (host == QLatin1String("localhost") || isLoopbackAddress(host.toStdString())) return text;
    }
    return std::nullopt;
}

} // namespace ovra

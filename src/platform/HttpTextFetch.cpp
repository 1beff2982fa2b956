/*
 * Runs one asynchronous Qt GET on a local event loop so that the caller sees a blocking call.
 * Exceeding the size cap or the deadline sets a failure flag and aborts the reply, which then
 * finishes and ends the loop. Afterwards the flag, the reply's error and the status decide between
 * a response and nothing.
 */
#include "platform/HttpTextFetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

namespace ovra {

std::optional<HttpTextResponse> fetchSmallText(const QUrl& url, std::chrono::milliseconds timeout,
                                               std::size_t maxBodyBytes) {
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return std::nullopt;
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);

    // Declared after the manager and before the loop: the loop goes first and takes its
    // connections along, and the reply goes before its manager.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QTimer deadline;  // the transfer time-out restarts on every byte; this one bounds the whole exchange
    deadline.setSingleShot(true);
    QByteArray body;
    bool failed = false;

    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        if (static_cast<std::size_t>(body.size()) > maxBodyBytes) {
            failed = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        failed = true;
        reply->abort();
    });
    deadline.start(timeout);
    // A reply that has already finished sends no further signal to end the loop.
    if (!reply->isFinished()) loop.exec();
    deadline.stop();

    // Errors from 200 on are answers the server gave (an HTTP status); below that nothing came.
    if (failed || (reply->error() != QNetworkReply::NoError && reply->error() < 200)) return std::nullopt;
    // Picks up bytes that arrived after the last readyRead, so the cap has to be checked once
    // more.
    body += reply->readAll();
    if (static_cast<std::size_t>(body.size()) > maxBodyBytes) return std::nullopt;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return std::nullopt;
    return HttpTextResponse{status.toInt(), body};
}

} // namespace ovra

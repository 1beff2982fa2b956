/*
 * Fetches one http or https address with a GET, holding the caller in a local event loop until the
 * reply finishes. A deadline and a body limit can end it early: either one stores its reason and
 * aborts, and the abort finishes the reply, which leaves the loop. An error status from the server
 * still counts as a transfer.
 */
#include "platform/network/NetworkModule.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace ovra {

HttpFetchResult httpGet(const std::string& url, std::chrono::milliseconds timeout, std::size_t maxBodyBytes) {
    HttpFetchResult result;
    const QUrl target(QString::fromStdString(url), QUrl::StrictMode);
    if (!target.isValid()) {
        result.error = target.errorString().toStdString();
        return result;
    }
    // The access manager also serves schemes such as file:, so others are turned away before a
    // request is made.
    if (target.scheme() != QLatin1String("https") && target.scheme() != QLatin1String("http")) {
        result.error = "only http and https addresses can be fetched";
        return result;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(target);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    // Follows http to https, but refuses to go from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);

    // Declared after the manager, so it is destroyed first, while its parent still exists.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QTimer deadline; // bounds the whole exchange; the transfer time-out restarts on every byte
    deadline.setSingleShot(true);
    QByteArray body;
    std::string abortReason;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        // A body of exactly maxBodyBytes passes; one byte more aborts.
        if (static_cast<std::size_t>(body.size()) > maxBodyBytes) {
            abortReason = "response larger than the allowed size";
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        abortReason = "request timed out";
        reply->abort();
    });
    deadline.start(timeout);
    if (!reply->isFinished()) loop.exec();
    deadline.stop();

    // Looked at before the reply's own error, which after an abort only says that the operation
    // was cancelled.
    if (!abortReason.empty()) {
        result.error = abortReason;
        return result;
    }
    body += reply->readAll();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors from 200 on are statuses the server answered with; below that nothing came.
    if ((reply->error() != QNetworkReply::NoError && reply->error() < 200) || !status.isValid()) {
        result.error = reply->errorString().toStdString();
        return result;
    }
    if (static_cast<std::size_t>(body.size()) > maxBodyBytes) {
        result.error = "response larger than the allowed size";
        return result;
    }
    result.transferred = true;
    result.status = status.toInt();
    result.body = body.toStdString();
    // A 404 ends here with transferred true, status 404, the body and an error text.
    if (reply->error() != QNetworkReply::NoError) result.error = reply->errorString().toStdString();
    return result;
}

} // namespace ovra

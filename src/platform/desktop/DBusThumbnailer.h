#pragma once
// The desktop's thumbnail service (org.freedesktop.thumbnails.Thumbnailer1 on the session bus),
// which writes the thumbnails it makes into the shared thumbnail cache. Callable from any thread:
// each request blocks its caller until the service reports on it or the time-out passes. A bus
// without the service is found out once, quietly, and never asked again. The session bus hands
// out the service's answers only once the application's event loop runs: call it from workers.
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class QThread;

namespace ovra {

class ThumbnailerSignals;

class DBusThumbnailer {
public:
    enum class Outcome { ready, failed, unavailable };

    // An empty address means the user's session bus; tests pass a private bus.
    explicit DBusThumbnailer(std::string busAddress = {}, int timeoutMs = 4000);
    ~DBusThumbnailer();
    DBusThumbnailer(const DBusThumbnailer&) = delete;
    DBusThumbnailer& operator=(const DBusThumbnailer&) = delete;

    // Whether the service is there; the first call asks the bus, later calls remember.
    bool available();
    // Whether the service makes thumbnails of local files of this MIME type.
    bool supports(const std::string& mimeType);
    // The flavour to ask for: the smallest offered that covers the side, else the largest offered.
    std::string flavorFor(int pixelSide);
    // Queues one file URI and waits for the service's answer about it, at most the time-out.
    Outcome request(const std::string& uri, const std::string& mimeType, const std::string& flavor);

    // Signal side, called on the listening thread.
    void recordReady(unsigned handle, const QStringList& uris);
    void recordError(unsigned handle, const QStringList& uris);
    void recordFinished(unsigned handle);

private:
    struct HandleEvents {
        std::set<QString> ready;
        std::set<QString> failed;
        bool finished = false;
        std::chrono::steady_clock::time_point since;
    };
    enum class Presence { unknown, present, absent };

    bool setUp();                             // under setupMutex_
    HandleEvents& eventsFor(unsigned handle); // under eventsMutex_

    std::string busAddress_;
    std::string connectionName_;
    int timeoutMs_;

    std::mutex setupMutex_;
    Presence presence_ = Presence::unknown;
    int callFailures_ = 0;
    std::set<std::string> fileMimeTypes_;
    std::vector<std::string> flavors_;
    std::unique_ptr<QThread> thread_;
    ThumbnailerSignals* receiver_ = nullptr; // lives on thread_

    std::mutex eventsMutex_;
    std::condition_variable eventsChanged_;
    std::map<unsigned, HandleEvents> events_;
};

} // namespace ovra

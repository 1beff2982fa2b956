/*
 * Tests the thumbnail client, and the source that puts the desktop's thumbnail cache in front of
 * it, against a fake thumbnail service on a private session bus. A request goes out as a Queue
 * call; the fake returns a handle, writes a PNG into the cache directory and signals Ready and
 * Finished for that handle, after which the source loads the file. The fake's mode changes the
 * order or outcome of those answers. Its records are shared between the serving thread and the
 * tests, so both sides lock its mutex.
 */
#include "PrivateSessionBus.h"
#include "common/Format.h"
#include "platform/desktop/DBusThumbnailer.h"
#include "platform/desktop/DesktopThumbnailSource.h"
#include "testkit/TempDir.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QImage>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace ovra {
namespace {

namespace fs = std::filesystem;

// Used both as the bus name and as the interface of the signals.
const QString kService = QStringLiteral("org.freedesktop.thumbnails.Thumbnailer1");
const QString kPath = QStringLiteral("/org/freedesktop/thumbnails/Thumbnailer1");

// The first four arguments of a Queue call; the fifth is not kept.
struct Queued {
    QStringList uris;
    QStringList mimeTypes;
    QString flavor;
    QString scheduler;
};

// The service end of Thumbnailer1, answering on its own thread. It makes a red thumbnail of
// any file it is asked about, writes it where the desktop's cache keeps it, and says so.
class FakeThumbnailer : public QDBusVirtualObject {
public:
    // ready sends the reply and then the signals, readyBeforeReply swaps the two, error reports a
    // failure, and silent returns a handle but never signals.
    enum class Mode { ready, readyBeforeReply, error, silent };

    // Must be the directory the tested cache reads, or the PNGs written here are never found.
    fs::path cacheRoot;
    // Atomic because the test sets it while the serving thread may read it.
    std::atomic<Mode> mode{Mode::ready};
    // Guards queued and dequeued.
    std::mutex mutex;
    std::vector<Queued> queued;
    std::vector<uint> dequeued;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const auto args = message.arguments();
        // The two lists are read in step: file with video/mp4, file with application/pdf, sftp
        // with image/png.
        if (message.member() == QStringLiteral("GetSupported")) {
            // The sftp entry must not make PNG files count as supported.
            connection.send(message.createReply(
                {QStringList{"file", "file", "sftp"}, QStringList{"video/mp4", "application/pdf", "image/png"}}));
        } else if (message.member() == QStringLiteral("GetFlavors")) {
            connection.send(message.createReply(QVariant(QStringList{"normal", "large"})));
        } else if (message.member() == QStringLiteral("Queue") && args.size() == 5) {
            uint handle = 0;
            {
                std::lock_guard lock(mutex);
                queued.push_back({args[0].toStringList(), args[1].toStringList(), args[2].toString(), args[3].toString()});
                // Counted after the push, so the handles run 41, 42 and so on.
                handle = static_cast<uint>(40 + queued.size());
            }
            const QStringList uris = args[0].toStringList();
            const auto reply = message.createReply(QVariant::fromValue(handle));
            switch (mode.load()) {
            case Mode::ready:
                connection.send(reply);
                answerReady(connection, handle, uris, args[2].toString());
                break;
            case Mode::readyBeforeReply:
                answerReady(connection, handle, uris, args[2].toString());
                connection.send(reply);
                break;
            // The foreign handle is 40 below ours: for the first request, Ready comes for 1 and
            // Error for 41.
            case Mode::error:
                connection.send(reply);
                // Another client's success first: it must not pass for ours.
                emitSignal(connection, "Ready", {QVariant::fromValue(handle - 40), uris});
                emitSignal(connection, "Error", {QVariant::fromValue(handle), uris, 1, QStringLiteral("unsupported")});
                emitSignal(connection, "Finished", {QVariant::fromValue(handle)});
                break;
            case Mode::silent: connection.send(reply); break;
            }
        } else if (message.member() == QStringLiteral("Dequeue") && args.size() == 1) {
            std::lock_guard lock(mutex);
            dequeued.push_back(args[0].toUInt());
            connection.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }

    std::size_t queueCount() {
        std::lock_guard lock(mutex);
        return queued.size();
    }

private:
    // Sent without a destination, so it is a broadcast, and clients have to pick out their own by
    // the handle.
    static void emitSignal(const QDBusConnection& connection, const char* name, const QVariantList& args) {
        auto signal = QDBusMessage::createSignal(kPath, kService, QString::fromLatin1(name));
        signal.setArguments(args);
        connection.send(signal);
    }

    // Writes the files before it signals, so a client woken by Ready finds its thumbnail already
    // in the cache.
    void answerReady(const QDBusConnection& connection, uint handle, const QStringList& uris, const QString& flavor) {
        for (const auto& uri : uris) {
            // The URI is percent-encoded; it has to be decoded before "my clip.mp4" can be found
            // on disk.
            const fs::path file = QUrl::fromEncoded(uri.toUtf8()).toLocalFile().toStdString();
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0) continue;
            // Wider than the 64 pixels a test asks for, so a result 64 wide proves that it was
            // scaled down.
            QImage image(300, 150, QImage::Format_RGB32);
            image.fill(Qt::red);
            image.setText(QStringLiteral("Thumb::URI"), uri);
            // The cache compares the URI and modification time stored in the PNG with the file, so
            // both must match for the thumbnail to count as current.
            image.setText(QStringLiteral("Thumb::MTime"), QString::fromStdString(formatInt(st.st_mtim.tv_sec)));
            const fs::path png = cacheRoot / flavor.toStdString() / DesktopThumbnailCache::fileNameFor(uri.toStdString());
            fs::create_directories(png.parent_path());
            image.save(QString::fromStdString(png.string()), "PNG");
        }
        // Sent even when a file was skipped above: Ready reports the handle, not that a PNG
        // exists.
        emitSignal(connection, "Ready", {QVariant::fromValue(handle), uris});
        emitSignal(connection, "Finished", {QVariant::fromValue(handle)});
    }
};

class DBusThumbnailerTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus_ = std::make_unique<test::PrivateSessionBus>();
        if (bus_->address().empty()) GTEST_SKIP() << "no dbus-daemon";
        fake_.cacheRoot = dir_.path() / "thumbnails";
    }
    // Stops the serving thread while fake_ is still alive; fake_ is declared after bus_ and would
    // otherwise be destroyed first.
    void TearDown() override { bus_.reset(); }
    // Not part of SetUp, so that a test can set the mode first or run a client while the service
    // is absent.
    void serve() { ASSERT_TRUE(bus_->serve(kService, kPath, &fake_)); }
    std::shared_ptr<DBusThumbnailer> client(int timeoutMs = 3000) {
        return std::make_shared<DBusThumbnailer>(bus_->address(), timeoutMs);
    }
    // Each source gets its own cache object on the shared directory, while the client can be
    // shared between sources.
    DesktopThumbnailSource source(std::shared_ptr<DBusThumbnailer> thumbnailer) {
        return DesktopThumbnailSource(DesktopThumbnailCache(fake_.cacheRoot), std::move(thumbnailer));
    }

    test::TempDir dir_;
    std::unique_ptr<test::PrivateSessionBus> bus_;
    FakeThumbnailer fake_;
};

TEST_F(DBusThumbnailerTest, TheServiceMakesTheThumbnailAndTheCacheKeepsIt) {
    serve();
    auto desktop = source(client());
    const fs::path clip = dir_.write("videos/my clip.mp4", "not really a video");
    const auto thumb = desktop.thumbnail(clip, 64);
    ASSERT_TRUE(thumb.has_value());
    EXPECT_EQ(thumb->width(), 64);
    EXPECT_EQ(thumb->pixelColor(10, 10), QColor(Qt::red));
    {
        // Held for this block alone: the fake needs the same mutex to answer Queue, so keeping it
        // would stall the PDF request further down.
        std::lock_guard lock(fake_.mutex);
        ASSERT_EQ(fake_.queued.size(), 1u);
        const auto& q = fake_.queued[0];
        EXPECT_EQ(q.uris, QStringList{QString::fromStdString(DesktopThumbnailCache::uriFor(clip))});
        EXPECT_EQ(q.mimeTypes, QStringList{"video/mp4"});
        // 64 pixels fit the smaller of the two flavors on offer.
        EXPECT_EQ(q.flavor, "normal");
        EXPECT_EQ(q.scheduler, "default");
    }
    EXPECT_TRUE(desktop.thumbnail(clip, 64).has_value());
    EXPECT_EQ(fake_.queueCount(), 1u); // the second time from the cache

    const fs::path doc = dir_.write("scan.pdf", "%PDF-1.4 junk");
    ASSERT_TRUE(desktop.thumbnail(doc, 400).has_value());
    std::lock_guard lock(fake_.mutex);
    ASSERT_EQ(fake_.queued.size(), 2u);
    EXPECT_EQ(fake_.queued[1].mimeTypes, QStringList{"application/pdf"});
    // 400 pixels is more than the service provides, so the request settles for the biggest flavor
    // instead of failing.
    EXPECT_EQ(fake_.queued[1].flavor, "large"); // the largest the service offers
}

TEST_F(DBusThumbnailerTest, AnswersThatOvertakeTheQueueReplyAreKept) {
    // The signals arrive before the client knows its handle, so it has to hold on to them until
    // the reply names it.
    fake_.mode = FakeThumbnailer::Mode::readyBeforeReply;
    serve();
    auto thumbnailer = client();
    const fs::path clip = dir_.write("a.mp4", "x");
    EXPECT_EQ(thumbnailer->request(DesktopThumbnailCache::uriFor(clip), "video/mp4", "normal"), DBusThumbnailer::Outcome::ready);
}

TEST_F(DBusThumbnailerTest, AnErrorGivesNothingEvenWhenAnotherHandleSucceeds) {
    fake_.mode = FakeThumbnailer::Mode::error;
    serve();
    auto thumbnailer = client();
    const fs::path clip = dir_.write("bad.mp4", "x");
    EXPECT_EQ(thumbnailer->request(DesktopThumbnailCache::uriFor(clip), "video/mp4", "normal"), DBusThumbnailer::Outcome::failed);
    EXPECT_FALSE(source(thumbnailer).thumbnail(clip, 64).has_value());
    // One call from request() and one from the source: a failed file is queued again, because the
    // client does not remember the failure.
    EXPECT_EQ(fake_.queueCount(), 2u);
}

TEST_F(DBusThumbnailerTest, OnlySupportedTypesOfLocalFilesWithoutRecordedFailuresAreQueued) {
    serve();
    auto desktop = source(client());
    // An unsupported type, a missing file and a directory are each turned down before anything is
    // queued.
    EXPECT_FALSE(desktop.thumbnail(dir_.write("notes.txt", "plain words"), 64));
    EXPECT_FALSE(desktop.thumbnail(dir_.path() / "missing.mp4", 64));
    EXPECT_FALSE(desktop.thumbnail(dir_.path(), 64));
    const fs::path png = dir_.write("shot.png", "only the sftp scheme takes these");
    EXPECT_FALSE(desktop.thumbnail(png, 64));

    const fs::path broken = dir_.write("broken.mp4", "x");
    const std::string uri = DesktopThumbnailCache::uriFor(broken);
    struct stat st {};
    ASSERT_EQ(::stat(broken.c_str(), &st), 0);
    // A failure record is a tiny PNG whose URI and modification time match the file; its pixels do
    // not matter.
    QImage marker(1, 1, QImage::Format_ARGB32);
    marker.setText(QStringLiteral("Thumb::URI"), QString::fromStdString(uri));
    marker.setText(QStringLiteral("Thumb::MTime"), QString::fromStdString(formatInt(st.st_mtim.tv_sec)));
    // The record lies in the folder of another thumbnailing program, and must still be respected.
    const fs::path failure = fake_.cacheRoot / "fail/gnome-thumbnail-factory" / DesktopThumbnailCache::fileNameFor(uri);
    fs::create_directories(failure.parent_path());
    ASSERT_TRUE(marker.save(QString::fromStdString(failure.string()), "PNG"));
    EXPECT_FALSE(desktop.thumbnail(broken, 64));
    // Covers the whole test: none of the five files nor the directory reached the service.
    EXPECT_EQ(fake_.queueCount(), 0u);
}

TEST_F(DBusThumbnailerTest, ASilentServiceIsGivenUpOnAndItsWorkDequeued) {
    fake_.mode = FakeThumbnailer::Mode::silent;
    serve();
    // A short time-out, since the request is bound to run into it.
    auto thumbnailer = client(300);
    const fs::path clip = dir_.write("slow.mp4", "x");
    EXPECT_EQ(thumbnailer->request(DesktopThumbnailCache::uriFor(clip), "video/mp4", "normal"),
              DBusThumbnailer::Outcome::unavailable);
    // request() may return before the fake has handled Dequeue on its own thread, so poll for up
    // to 200 × 10 ms, two seconds.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard lock(fake_.mutex);
            if (!fake_.dequeued.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard lock(fake_.mutex);
    // The handle of the first Queue call, 40 + 1.
    EXPECT_EQ(fake_.dequeued, std::vector<uint>{41});
}

TEST_F(DBusThumbnailerTest, ConcurrentRequestsEachGetTheirOwnAnswer) {
    serve();
    // One source and one client shared by both workers, so their handles and signals are mixed on
    // a single connection.
    auto desktop = source(client());
    std::vector<fs::path> files;
    for (int i = 0; i < 6; ++i) files.push_back(dir_.write("v" + formatInt(i) + ".mp4", "x"));
    std::atomic<int> made{0};
    {
        // The jthreads join when this block ends, so the counts below are final.
        std::vector<std::jthread> workers;
        for (int w = 0; w < 2; ++w)
            workers.emplace_back([&, w] {
                // Worker 0 takes files 0, 2 and 4, worker 1 takes 1, 3 and 5; no file is asked for
                // twice, so each needs a Queue call.
                for (std::size_t i = static_cast<std::size_t>(w); i < files.size(); i += 2)
                    if (desktop.thumbnail(files[i], 64)) ++made;
            });
    }
    EXPECT_EQ(made.load(), 6);
    EXPECT_EQ(fake_.queueCount(), 6u);
}

TEST_F(DBusThumbnailerTest, NoServiceOnTheBusIsQuietQuickAndRemembered) {
    const auto started = std::chrono::steady_clock::now();
    // The time-out is twice the 30 seconds allowed below, so waiting for it even once fails the
    // test.
    auto thumbnailer = client(60000);
    EXPECT_FALSE(thumbnailer->available());
    const fs::path clip = dir_.write("c.mp4", "x");
    auto desktop = source(thumbnailer);
    EXPECT_FALSE(desktop.thumbnail(clip, 64));
    EXPECT_EQ(thumbnailer->request(DesktopThumbnailCache::uriFor(clip), "video/mp4", "normal"),
              DBusThumbnailer::Outcome::unavailable);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)); // never waited for a time-out

    serve(); // a service that turns up later is not asked by this client
    EXPECT_FALSE(thumbnailer->available());
    EXPECT_FALSE(desktop.thumbnail(clip, 64));
    EXPECT_EQ(fake_.queueCount(), 0u);
    // A new client does see the service, so the "not available" answer belongs to the older client
    // and not to the bus.
    EXPECT_TRUE(client()->available());

    // With no bus to connect to, the queries must still return false.
    DBusThumbnailer nowhere("unix:path=/nonexistent/ovra-bus", 60000);
    EXPECT_FALSE(nowhere.available());
    EXPECT_FALSE(nowhere.supports("video/mp4"));
}

} // namespace
} // namespace ovra

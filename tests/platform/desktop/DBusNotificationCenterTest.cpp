/*
 * Tests the desktop notification client against a fake notification server on a private session
 * bus. The fake answers on the bus's serving thread and records each Notify call; the tests post
 * through the client, drain it, then read the records under the fake's mutex. A test calls serve()
 * itself, so it can first try the client without a server or change what the fake announces.
 */
#include "PrivateSessionBus.h"
#include "platform/desktop/DBusNotificationCenter.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

namespace ovra {
namespace {

// What the tests look at in a Notify call; the actions (argument 5) and the expiry time (argument
// 7) are not kept.
struct Notified {
    QString appName;
    unsigned replacesId;
    QString appIcon;
    QString summary;
    QString body;
    QVariantMap hints;
};

// The server end of org.freedesktop.Notifications, answering on its own thread.
class FakeServer : public QDBusVirtualObject {
public:
    // Read on the serving thread without the mutex, so change it before serve().
    QStringList capabilities{QStringLiteral("body")};
    // Guards received, which the serving thread fills and the test thread reads.
    std::mutex mutex;
    std::vector<Notified> received;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const auto args = message.arguments();
        QDBusMessage reply;
        if (message.member() == QStringLiteral("GetServerInformation")) {
            reply =
                message.createReply({QStringLiteral("fake"), QStringLiteral("test"), QStringLiteral("1"), QStringLiteral("1.2")});
        } else if (message.member() == QStringLiteral("GetCapabilities")) {
            // Wrapped in a QVariant so that the list travels as one string-array argument instead
            // of being spread over several.
            reply = message.createReply(QVariant(capabilities));
        } else if (message.member() == QStringLiteral("Notify") && args.size() == 8) {
            std::lock_guard lock(mutex);
            received.push_back({args[0].toString(), args[1].toUInt(), args[2].toString(), args[3].toString(), args[4].toString(),
                                qdbus_cast<QVariantMap>(args[6])});
            // The size is taken after the push, so the first notification gets id 101, the second
            // 102. The cast gives the reply the unsigned 32-bit type that Notify returns.
            reply = message.createReply(QVariant::fromValue(static_cast<uint>(100 + received.size())));
        } else {
            // Tells Qt that the call was not handled, which also covers a Notify with the wrong
            // number of arguments.
            return false;
        }
        connection.send(reply);
        return true;
    }
};

class DBusNotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus_ = std::make_unique<test::PrivateSessionBus>();
        if (bus_->address().empty()) GTEST_SKIP() << "no dbus-daemon";
    }
    // The bus must go before server_, which its thread may still be using. Left to the destructors
    // the order would be the reverse, since server_ is declared after bus_.
    void TearDown() override { bus_.reset(); }
    void serve() {
        ASSERT_TRUE(bus_->serve(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
                                &server_));
    }
    // Turns the callback into a plain return value. Capturing the promise by reference works
    // because get() blocks until the callback has set it.
    NotificationAuthorizationStatus status(DBusNotificationCenter& center) {
        std::promise<NotificationAuthorizationStatus> p;
        center.getAuthorizationStatus([&p](NotificationAuthorizationStatus s) { p.set_value(s); });
        return p.get_future().get();
    }
    bool request(DBusNotificationCenter& center) {
        std::promise<bool> p;
        center.requestAuthorization(NotificationOption::alert, [&p](bool g) { p.set_value(g); });
        return p.get_future().get();
    }

    std::unique_ptr<test::PrivateSessionBus> bus_;
    FakeServer server_;
};

TEST_F(DBusNotificationCenterTest, PermissionMeansAServerAnswers) {
    {
        // The bus is up here but nobody owns the notification name yet, so permission is denied.
        DBusNotificationCenter center(bus_->address(), 2000);
        EXPECT_EQ(status(center), NotificationAuthorizationStatus::denied);
        EXPECT_FALSE(request(center));
    }
    serve();
    DBusNotificationCenter center(bus_->address(), 2000);
    EXPECT_EQ(status(center), NotificationAuthorizationStatus::authorized);
    EXPECT_TRUE(request(center));

    // Here the connection itself fails, a different path from a bus without a server.
    DBusNotificationCenter nowhere("unix:path=/nonexistent/ovra-bus", 2000);
    EXPECT_EQ(status(nowhere), NotificationAuthorizationStatus::denied);
    nowhere.add({"x", "t", "b", false}); // must not hang or crash
    nowhere.drain();
}

TEST_F(DBusNotificationCenterTest, SameIdentifierReplacesTheEarlierNotification) {
    serve();
    DBusNotificationCenter center(bus_->address(), 2000);
    center.add({"ovra.clean.done", "清理完成", "已释放 1.2 GB · 清理 3 项", false});
    center.add({"rule-1", "Ovra 监控告警", "CPU 95%", true});
    center.add({"ovra.clean.done", "清理完成", "second", false});
    // add() does not hand back a result, so wait until the queued calls are through before looking
    // at the records.
    center.drain();
    std::lock_guard lock(server_.mutex);
    ASSERT_EQ(server_.received.size(), 3u);
    const auto& first = server_.received[0];
    EXPECT_EQ(first.appName, QStringLiteral("Ovra"));
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(first.summary, QStringLiteral("清理完成"));
    EXPECT_EQ(first.body, QStringLiteral("已释放 1.2 GB · 清理 3 项"));
    EXPECT_TRUE(first.hints.value(QStringLiteral("suppress-sound")).toBool());
    const auto& alert = server_.received[1];
    // A different identifier must not inherit the id of the notification sent before it.
    EXPECT_EQ(alert.replacesId, 0u);
    EXPECT_FALSE(alert.hints.contains(QStringLiteral("suppress-sound")));
    // Which sound is named is left open; it just has to name one.
    EXPECT_FALSE(alert.hints.value(QStringLiteral("sound-name")).toString().isEmpty());
    EXPECT_EQ(server_.received[2].replacesId, 101u); // the id the server gave the first
}

// The server ties each notification to the installed desktop entry (packaging names it
// com.ovra.app.desktop, its icon com.ovra.app), so it shows the app's name and icon.
TEST_F(DBusNotificationCenterTest, EveryNotificationNamesTheAppsIconAndDesktopEntry) {
    serve();
    DBusNotificationCenter center(bus_->address(), 2000);
    center.add({"ovra.clean.done", "清理完成", "已释放 1.2 GB", false});
    center.add({"rule-1", "Ovra 监控告警", "CPU 95%", true});
    center.drain();
    std::lock_guard lock(server_.mutex);
    ASSERT_EQ(server_.received.size(), 2u);
    for (const auto& n : server_.received) {
        EXPECT_EQ(n.appIcon, QStringLiteral("com.ovra.app"));
        EXPECT_EQ(n.hints.value(QStringLiteral("desktop-entry")), QVariant(QStringLiteral("com.ovra.app")));
    }
}

TEST_F(DBusNotificationCenterTest, BodyShowsAsPlainTextOnMarkupServers) {
    // Must come before serve(): the client escapes the body because the server announces markup
    // support.
    server_.capabilities << QStringLiteral("body-markup");
    serve();
    DBusNotificationCenter center(bus_->address(), 2000);
    center.add({"a", "t", "<b>disk</b> & more", true});
    center.drain();
    std::lock_guard lock(server_.mutex);
    ASSERT_EQ(server_.received.size(), 1u);
    // The ampersand in the text is escaped once, and those of the new entities are not escaped
    // again.
    EXPECT_EQ(server_.received[0].body, QStringLiteral("&lt;b&gt;disk&lt;/b&gt; &amp; more"));
}

} // namespace
} // namespace ovra

/*
 * Runs SystemAppearance against a fake settings portal on a private D-Bus daemon, so the tests
 * neither read nor change the real desktop's settings. The fixture serves the portal first and
 * then connects a client; the client's Read is answered from the portal's stored values, and later
 * changes reach it as signals. The portal keeps the connection of the last Read and sends its
 * signals on it, so a test lets the first answer arrive before it changes the scheme. The plain
 * tests at the end of the setup need no daemon: they check value decoding and the state without a
 * bus.
 */
#include "PrivateSessionBus.h"
#include "platform/desktop/SystemAppearance.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

using namespace ovra;

namespace {

// The portal's names, and the key of its colour scheme.
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop"),
              kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop"),
              kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance"), kColorScheme = QStringLiteral("color-scheme");

// The settings portal as the desktop runs it: Read answers a variant in a variant, changes go out
// as SettingChanged(ss v). With `holdReads` the answers wait until release() (a portal the session
// is still starting).
class FakeSettingsPortal : public QDBusVirtualObject {
public:
    // answer() takes no lock of its own: its callers already hold this mutex, and a std::mutex
    // cannot be locked twice by one thread.
    std::mutex mutex;
    bool holdReads = false;
    std::map<QString, QVariant> values{{kColorScheme, QVariant(1u)}};

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false leaves the message unhandled, and QtDBus then answers the caller with an
        // error.
        if (message.interface() != kSettings || message.member() != QStringLiteral("Read")) return false;
        std::lock_guard lock(mutex);
        connection_ = std::make_unique<QDBusConnection>(connection);
        if (holdReads)
            held_.push_back(message);
        else
            answer(message);
        // A held Read counts as handled too; its reply goes out later, from release().
        return true;
    }

    // Works whether or not the Read has arrived. If it has, it is answered here; if not, held_ is
    // empty, connection_ is not touched, and the Read is answered at once when it comes.
    void release() {
        std::lock_guard lock(mutex);
        holdReads = false;
        for (const auto& message : held_) answer(message);
        held_.clear();
    }

    // Sent from the connection that owns the portal's name, as the desktop's portal sends it;
    // the portal must have answered a call before.
    void setScheme(uint scheme) {
        std::lock_guard lock(mutex);
        // Stored before the signal goes out, so a Read that follows the change agrees with it.
        values[kColorScheme] = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(kPortalPath, kSettings, QStringLiteral("SettingChanged"));
        signal << kAppearance << kColorScheme << QVariant::fromValue(QDBusVariant(QVariant(scheme)));
        connection_->send(signal);
    }

private:
    void answer(const QDBusMessage& message) {
        const auto args = message.arguments();
        // A wrong argument count or another namespace ends up at values.end(), the same as an
        // unknown key, and gets the NotFound error.
        const auto found = args.size() == 2 && args[0].toString() == kAppearance ? values.find(args[1].toString()) : values.end();
        if (found == values.end()) {
            connection_->send(
                message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key")));
            return;
        }
        // Two QDBusVariant layers around the value, where the signal in setScheme() has one; the
        // client has to unwrap both shapes.
        connection_->send(
            message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(found->second))))));
    }

    // Null until the first Read arrives.
    std::unique_ptr<QDBusConnection> connection_;
    std::vector<QDBusMessage> held_;
};

class SystemAppearanceBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus_.address().empty()) GTEST_SKIP() << "no dbus-daemon";
        ASSERT_TRUE(bus_.serve(kPortal, kPortalPath, &portal_));
    }
    // connectToBus() returns the existing connection when the name is already in use, so without
    // this the next test would get a client on the previous test's bus.
    void TearDown() override { QDBusConnection::disconnectFromBus(kClient); }
    static QDBusConnection client(const test::PrivateSessionBus& bus) {
        return QDBusConnection::connectToBus(QString::fromStdString(bus.address()), kClient);
    }
    // Waits (bounded only so a fault cannot hang the run) until `appearance` says `dark`.
    static bool turns(SystemAppearance& appearance, std::optional<bool> dark) {
        // The state is compared before each wait, so an answer already delivered returns at once
        // and a change to some other value just waits again. The ten seconds apply to each wait,
        // not to the whole call.
        QSignalSpy changed(&appearance, &SystemAppearance::changed);
        while (appearance.prefersDark() != dark)
            if (!changed.wait(10'000)) return false;
        return true;
    }

    inline static const QString kClient = QStringLiteral("appearance-client");
    test::PrivateSessionBus bus_;
    FakeSettingsPortal portal_;
};

} // namespace

TEST(SystemAppearance, DecodesThePortalValuesThroughNestedVariants) {
    const QVariant nested = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(1u)))));
    EXPECT_EQ(SystemAppearance::darkFromColorScheme(nested), true);
    EXPECT_EQ(SystemAppearance::darkFromColorScheme(QVariant(2u)), false);
    // Zero and an invalid variant both mean no preference, which is kept apart from false, the
    // light scheme.
    EXPECT_EQ(SystemAppearance::darkFromColorScheme(QVariant(0u)), std::nullopt);
    EXPECT_EQ(SystemAppearance::darkFromColorScheme(QVariant()), std::nullopt);
    // The sense is inverted: animations switched off means reduced motion is wanted.
    EXPECT_EQ(SystemAppearance::reduceFromEnableAnimations(QVariant(false)), true);
    EXPECT_EQ(SystemAppearance::reduceFromEnableAnimations(QVariant(true)), false);
    // QVariant::toBool() would read the text "no" as true; a value of the wrong type has to stay
    // unknown instead.
    EXPECT_EQ(SystemAppearance::reduceFromEnableAnimations(QVariant(QStringLiteral("no"))), std::nullopt);
    EXPECT_EQ(SystemAppearance::reduceFromAnimationFactor(QVariant(0.0)), true);
    EXPECT_EQ(SystemAppearance::reduceFromAnimationFactor(QVariant(1.0)), false);
}

TEST(SystemAppearance, WithoutABusNothingIsKnown) {
    // No connection was ever opened under this name, so QtDBus hands back a disconnected one.
    const SystemAppearance appearance(QDBusConnection(QStringLiteral("ovra-no-bus")));
    EXPECT_EQ(appearance.prefersDark(), std::nullopt);
    EXPECT_EQ(appearance.reduceMotion(), std::nullopt);
}

TEST_F(SystemAppearanceBusTest, FollowsTheDesktopDarkLightDarkWhileRunning) {
    SystemAppearance appearance(client(bus_));
    EXPECT_TRUE(appearance.followsChanges());
    // Waiting for the first answer also guarantees that the portal has a connection to send the
    // following signals on.
    ASSERT_TRUE(turns(appearance, true));
    portal_.setScheme(2);
    EXPECT_TRUE(turns(appearance, false));
    portal_.setScheme(1);
    EXPECT_TRUE(turns(appearance, true));
    portal_.setScheme(0); // the desktop stops stating a preference
    EXPECT_TRUE(turns(appearance, std::nullopt));
}

TEST_F(SystemAppearanceBusTest, AFirstAnswerThatComesLateIsFollowed) {
    // Set before the client exists, so no Read can slip through unheld.
    portal_.holdReads = true;
    SystemAppearance appearance(client(bus_));
    EXPECT_EQ(appearance.prefersDark(), std::nullopt); // built without waiting for the portal
    portal_.release();
    EXPECT_TRUE(turns(appearance, true));
}

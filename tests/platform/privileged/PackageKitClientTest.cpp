// The package service and Flatpak's system helper, played by fakes on a private bus: the calls
// the clients make, the signals they wait for, and how a refusal reaches the caller.
#include "../FakePackageKit.h"
#include "../PrivateSessionBus.h"
#include "platform/privileged/FlatpakSystemHelper.h"
#include "platform/privileged/PackageKitClient.h"
#include "testkit/FailureText.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>
#include <mutex>

namespace ovra {
namespace {

using test::FakePackageKit;

// Stands in for Flatpak's helper: it records what an Uninstall call carried and refuses any ref
// that contains "Refused", so a test picks the outcome by the ref it passes.
class FakeFlatpakHelper : public QDBusVirtualObject {
public:
    // Held by the handler while it writes the fields below and by the test while it reads them.
    std::mutex mutex;
    QVariantList arguments;
    bool interactive = false;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // False leaves the message unhandled, and Qt then answers the caller with an error.
        if (message.member() != QStringLiteral("Uninstall")) return false;
        {
            // The call is recorded before the reply goes out, so a client that has its answer can
            // rely on the fields being set. The lock ends with this block and is not held while
            // sending.
            std::lock_guard lock(mutex);
            arguments = message.arguments();
            interactive = message.isInteractiveAuthorizationAllowed();
        }
        // value(1) gives an empty variant when the argument is absent, so a short call is recorded
        // and answered instead of reading past the list.
        if (message.arguments().value(1).toString().contains(QStringLiteral("Refused")))
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.Flatpak.Error.PermissionDenied"),
                                                     QStringLiteral("Not allowed")));
        else
            connection.send(message.createReply());
        // A refusal counts as handled too, since its error reply has already been sent.
        return true;
    }
};

// Gives each test a bus of its own with nothing on it. A test puts the service there itself, which
// lets it look at a client without one first.
class PackageKitClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus_ = std::make_unique<test::PrivateSessionBus>();
        if (bus_->address().empty()) GTEST_SKIP() << "no dbus-daemon";
    }
    // Members are destroyed in reverse order, so without this the fakes would go before the bus
    // that serves them.
    void TearDown() override { bus_.reset(); }
    // A failed assertion here marks the test as failed but returns only from this helper; the test
    // body goes on.
    void serve() { ASSERT_TRUE(fake_.serveOn(*bus_)); }

    std::unique_ptr<test::PrivateSessionBus> bus_;
    FakePackageKit fake_;
    FakeFlatpakHelper flatpak_;
};

TEST_F(PackageKitClientTest, FindsTheOwnerAndRemovesItThroughTheService) {
    // Made while no service is on the bus, to show that its absence is reported as such and does
    // not block the caller.
    const PackageKitClient absent(bus_->address(), 3000);
    EXPECT_FALSE(absent.available());
    serve();
    const PackageKitClient client(bus_->address(), 3000);
    EXPECT_TRUE(client.available());

    const auto owners = client.packagesOwning("/usr/share/applications/gimp.desktop");
    // The id has four parts split by semicolons: name, version, architecture and data. It is kept
    // whole because removePackages takes it in this form.
    ASSERT_EQ(owners, std::vector<std::string>{"gimp;2.10.34-1;amd64;installed:debian"});
    const std::string owner = owners->front();
    EXPECT_EQ(PackageKitClient::packageName(owner), "gimp");
    EXPECT_EQ(PackageKitClient::packageArchitecture(owner), "amd64");
    EXPECT_EQ(PackageKitClient::packageArchitecture("gimp"), "");
    // A file without an owner gives an empty list, which is an answer, not a missing value.
    EXPECT_EQ(client.packagesOwning("/usr/share/applications/nobody.desktop"), std::vector<std::string>{});
    {
        std::lock_guard lock(fake_.mutex);
        EXPECT_EQ(fake_.filter, 4u); // installed packages only
    }

    EXPECT_TRUE(client.removePackages({owner}));
    {
        std::lock_guard lock(fake_.mutex);
        EXPECT_EQ(fake_.removed, QStringList{QStringLiteral("gimp;2.10.34-1;amd64;installed:debian")});
        EXPECT_EQ(fake_.flags, 0u);
        // Packages that depend on it are never taken along; the service may ask the user.
        EXPECT_FALSE(fake_.allowDeps);
        EXPECT_FALSE(fake_.autoremove);
        EXPECT_TRUE(fake_.interactive);
        // Each request runs in a transaction of its own: two searches and one removal make three
        // pairs. The exact list also shows that the removal asks nothing else beforehand.
        EXPECT_EQ(fake_.calls, (std::vector<QString>{"CreateTransaction", "SearchFiles", "CreateTransaction", "SearchFiles",
                                                     "CreateTransaction", "RemovePackages"}));
        // The wanted package is put second, so a client that kept only the first or sorted by name
        // would be noticed.
        fake_.owners = {QStringLiteral("libc6;2.36-9;amd64;installed:debian"),
                        QStringLiteral("gimp;2.10.34-1;amd64;installed:debian")};
    }
    // Every package the service names comes back, in its order: which one to remove is the caller's call.
    EXPECT_EQ(client.packagesOwning("/usr/share/applications/gimp.desktop"),
              (std::vector<std::string>{"libc6;2.36-9;amd64;installed:debian", "gimp;2.10.34-1;amd64;installed:debian"}));
}

TEST_F(PackageKitClientTest, ARefusalIsAFailureWithTheServiceWords) {
    serve();
    fake_.refuse = true;
    const PackageKitClient client(bus_->address(), 3000);
    // The caller gets the service's own message with nothing added, so it can be shown as it
    // stands.
    EXPECT_EQ(test::failureText(client.removePackages({"gimp;2.10.34-1;amd64;installed:debian"})), "Not authorized");
}

// A service that quits in the middle of a removal never finishes its transaction: the wait
// ends when its name leaves the bus, not at the time-out (which would say "timeout").
TEST_F(PackageKitClientTest, AServiceLeavingTheBusDuringARemovalFailsIt) {
    serve();
    fake_.leaveDuringRemoval = true;
    // A time-out far longer than in the other tests, so that a wait which missed the departure
    // would not pass for a quick failure.
    const PackageKitClient client(bus_->address(), 60000);
    EXPECT_EQ(test::failureText(client.removePackages({"gimp;2.10.34-1;amd64;installed:debian"})), PackageKitClient::serviceLeft);
    EXPECT_FALSE(client.available());
}

TEST_F(PackageKitClientTest, FlatpakSystemHelperUninstallsTheRefFromTheSystemInstallation) {
    const FlatpakSystemHelper missing(bus_->address(), 3000);
    EXPECT_FALSE(missing.available());
    EXPECT_FALSE(missing.uninstall("app/org.gimp.GIMP/x86_64/stable"));
    // The client finds the helper by this well-known name and object path, so the fake has to be
    // served under exactly these.
    ASSERT_TRUE(bus_->serve(QStringLiteral("org.freedesktop.Flatpak.SystemHelper"),
                            QStringLiteral("/org/freedesktop/Flatpak/SystemHelper"), &flatpak_));
    const FlatpakSystemHelper helper(bus_->address(), 3000);
    EXPECT_TRUE(helper.available());
    EXPECT_TRUE(helper.uninstall("app/org.gimp.GIMP/x86_64/stable"));
    {
        std::lock_guard lock(flatpak_.mutex);
        // Stops the test before the indexing below if the call carried a different number of
        // arguments.
        ASSERT_EQ(flatpak_.arguments.size(), 3);
        EXPECT_EQ(flatpak_.arguments[0].toUInt(), 0u);
        EXPECT_EQ(flatpak_.arguments[1].toString(), QStringLiteral("app/org.gimp.GIMP/x86_64/stable"));
        EXPECT_EQ(flatpak_.arguments[2].toString(), QString()); // the default system installation
        EXPECT_TRUE(flatpak_.interactive);
    }
    // The ref contains "Refused", which makes the fake send its error; the text of that error must
    // reach the caller unchanged.
    EXPECT_EQ(test::failureText(helper.uninstall("app/org.example.Refused/x86_64/stable")), "Not allowed");
}

} // namespace
} // namespace ovra

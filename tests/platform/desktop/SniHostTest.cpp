/*
 * Drives SniHost over a private D-Bus daemon, with the test standing in for both parties a status
 * item talks to. FakeWatcher is served on that bus and collects registrations, while client_ is a
 * separate connection that reads properties, fetches the menu and sends clicks as a panel would.
 * Items and client live in one process, so a call has to keep events running until its answer is
 * in. Most tests follow one order: serve the watcher, build the host, add items, wait for
 * registrations(), then find an item by serviceName().
 */
#include "PrivateSessionBus.h"
#include "platform/desktop/DBusMenu.h"
#include "platform/desktop/SniHost.h"
#include "platform/desktop/SniItem.h"
#include "testkit/Wait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace ovra {
namespace {

// The server end of org.kde.StatusNotifierWatcher: records who registered which item.
class FakeWatcher : public QDBusVirtualObject {
public:
    // For a received call, sender is the unique bus name of the connection that made it, and
    // service is the argument it passed. Keeping both lets a test compare them.
    struct Registration {
        QString sender;
        QString service;
    };
    // Guards registered. Hold it to read the vector directly, but not around count(), which takes
    // it itself: a std::mutex cannot be locked twice by one thread.
    std::mutex mutex;
    std::vector<Registration> registered;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // False tells QtDBus that the call was not handled. The check for exactly one argument
        // also keeps front() below from reading an empty list.
        if (message.member() != QStringLiteral("RegisterStatusNotifierItem") || message.arguments().size() != 1) return false;
        {
            std::lock_guard lock(mutex);
            registered.push_back({message.service(), message.arguments().front().toString()});
        }
        // The registration is stored before the reply goes out, so a caller that has its answer is
        // already in the list.
        connection.send(message.createReply());
        return true;
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return registered.size();
    }
};

using test::waitUntil;

// Gives each test its own bus and a connected client. The watcher is not served here, since one
// test needs a time without it; the others call serveWatcher() first.
class SniHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus_ = std::make_unique<test::PrivateSessionBus>();
        // A skip here keeps the test's body from running, but TearDown still follows, with client_
        // null.
        if (bus_->address().empty()) GTEST_SKIP() << "no dbus-daemon";
        client_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), QStringLiteral("sni-test-client")));
        ASSERT_TRUE(client_->isConnected());
    }
    // The order matters: the handle goes first, then the named connection, then the bus. QtDBus
    // keeps a connection under its name until disconnectFromBus, and every test uses the same
    // name, so without that call the next test would be handed the old connection to a bus that is
    // gone.
    void TearDown() override {
        client_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("sni-test-client"));
        bus_.reset();
    }
    // The bus gets a pointer to watcher_, which stays valid because TearDown ends bus_ before the
    // fixture's members are destroyed. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void serveWatcher() {
        ASSERT_TRUE(
            bus_->serve(QString::fromLatin1(SniHost::watcherService), QString::fromLatin1(SniHost::watcherPath), &watcher_));
    }
    QString address() const { return QString::fromStdString(bus_->address()); }

    // Calls the item while the GUI thread keeps serving it.
    QDBusMessage callItem(const QString& service, const QString& interface, const QString& member, const QVariantList& args) {
        auto m = QDBusMessage::createMethodCall(service, QString::fromLatin1(SniHost::itemPath), interface, member);
        m.setArguments(args);
        // With plain QDBus::Block this thread would sit waiting for a reply that it has to produce
        // itself, until the 5000 ms are over.
        return client_->call(m, QDBus::BlockWithGui, 5000);
    }
    // Get wraps its answer in a D-Bus variant, which is taken off here. An error or an empty reply
    // gives an invalid QVariant, which reads as an empty text or as false.
    QVariant property(const QString& service, const QString& name) {
        const auto reply = callItem(service, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {QStringLiteral("org.kde.StatusNotifierItem"), name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().front().value<QDBusVariant>().variant();
    }

    std::unique_ptr<test::PrivateSessionBus> bus_;
    std::unique_ptr<QDBusConnection> client_;
    FakeWatcher watcher_;
};

TEST_F(SniHostTest, ItemsRegisterWithUniqueNamesAndIds) {
    serveWatcher();
    SniHost host({.busAddress = address()});
    host.add(QStringLiteral("cpu"));
    host.add(QStringLiteral("memory"));
    host.add(QStringLiteral("cpu")); // already there
    // Three calls to add, but two registrations: the repeated "cpu" brings no further one.
    ASSERT_TRUE(waitUntil([&] { return host.registrations() == 2; }));
    ASSERT_EQ(watcher_.count(), 2u);

    const QString cpu = host.serviceName(QStringLiteral("cpu"));
    const QString memory = host.serviceName(QStringLiteral("memory"));
    // The host runs inside this test, so the process id in the name is the test's own. What
    // follows the last dash tells the items of one process apart.
    EXPECT_TRUE(cpu.startsWith(QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid())));
    EXPECT_NE(cpu, memory);
    {
        std::lock_guard lock(watcher_.mutex);
        // Each item speaks from its own connection and registers that connection's unique name,
        // which also owns the item's well-known name.
        EXPECT_EQ(watcher_.registered[0].service, watcher_.registered[0].sender);
        EXPECT_EQ(watcher_.registered[1].service, watcher_.registered[1].sender);
        EXPECT_NE(watcher_.registered[0].sender, watcher_.registered[1].sender);
        // The bus daemon is asked who holds the well-known name. Comparing its answer with the
        // recorded sender ties the name to the connection that registered; index 0 is cpu because
        // it was added first.
        EXPECT_EQ(client_->interface()->serviceOwner(cpu).value(), watcher_.registered[0].sender);
        EXPECT_EQ(client_->interface()->serviceOwner(memory).value(), watcher_.registered[1].sender);
    }
    EXPECT_EQ(property(cpu, QStringLiteral("Id")).toString(), QStringLiteral("ovra-cpu"));
    EXPECT_EQ(property(memory, QStringLiteral("Id")).toString(), QStringLiteral("ovra-memory"));
    EXPECT_EQ(property(cpu, QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    EXPECT_FALSE(property(cpu, QStringLiteral("ItemIsMenu")).toBool());
    EXPECT_EQ(host.items(), (QStringList{QStringLiteral("cpu"), QStringLiteral("memory")}));

    host.remove(QStringLiteral("cpu"));
    // The bus is polled because the name may be given up a little after remove() returns. The
    // other item has to keep its name, as it has a connection of its own.
    ASSERT_TRUE(waitUntil([&] { return !client_->interface()->isServiceRegistered(cpu).value(); }));
    EXPECT_TRUE(client_->interface()->isServiceRegistered(memory).value());
}

TEST_F(SniHostTest, IconPixmapsTooltipAndLabel) {
    serveWatcher();
    SniHost host({.busAddress = address()});
    host.add(QStringLiteral("network"));
    ASSERT_TRUE(waitUntil([&] { return host.registrations() == 1; }));
    const QString service = host.serviceName(QStringLiteral("network"));

    QImage small(22, 22, QImage::Format_ARGB32_Premultiplied);
    small.fill(QColor(255, 0, 0, 255));
    QImage large(44, 44, QImage::Format_ARGB32_Premultiplied);
    large.fill(QColor(0, 0, 255, 128));
    host.setImage(QStringLiteral("network"), {small, large});
    host.setToolTip(QStringLiteral("network"), QStringLiteral("网络"), QStringLiteral("↑ 12K  ↓ 1.2M"));
    host.setLabel(QStringLiteral("network"), QStringLiteral("1.2M"));

    const auto raw = property(service, QStringLiteral("IconPixmap"));
    // A structure inside a variant reaches the client undecoded, as a QDBusArgument. qdbus_cast
    // then reads it with the stream operators of the Sni types, so this also checks that both
    // directions agree.
    ASSERT_TRUE(raw.canConvert<QDBusArgument>());
    const auto pixmaps = qdbus_cast<SniPixmaps>(raw.value<QDBusArgument>());
    ASSERT_EQ(pixmaps.size(), 2);
    EXPECT_EQ(pixmaps[0].width, 22);
    EXPECT_EQ(pixmaps[0].height, 22);
    // Four bytes a pixel and no padding between rows: 22 * 22 * 4 = 1936 here, and 44 * 44 * 4 =
    // 7744 for the large one.
    EXPECT_EQ(pixmaps[0].bytes.size(), 22 * 22 * 4);
    EXPECT_EQ(pixmaps[1].width, 44);
    EXPECT_EQ(pixmaps[1].bytes.size(), 44 * 44 * 4);
    // ARGB in network byte order: alpha first.
    EXPECT_EQ(static_cast<unsigned char>(pixmaps[0].bytes[0]), 255);
    // The opaque red pixel travels as 255, 255, 0, 0. In the memory of a little-endian machine the
    // same pixel is 0, 0, 255, 255, so bytes copied without reordering would fail at index 0 and
    // at index 3.
    EXPECT_EQ(static_cast<unsigned char>(pixmaps[0].bytes[1]), 255);
    EXPECT_EQ(static_cast<unsigned char>(pixmaps[0].bytes[3]), 0);
    EXPECT_EQ(static_cast<unsigned char>(pixmaps[1].bytes[0]), 128);
    // The image stored this blue premultiplied, as 255 * 128 / 255 = 128. Read back it has to be
    // 255 at alpha 128 again; the opaque red one could not show a mistake there.
    EXPECT_EQ(fromSniPixmap(pixmaps[1]).pixelColor(3, 3), QColor(0, 0, 255, 128));

    const auto tip = qdbus_cast<SniToolTip>(property(service, QStringLiteral("ToolTip")).value<QDBusArgument>());
    EXPECT_EQ(tip.title, QStringLiteral("网络"));
    EXPECT_EQ(tip.text, QStringLiteral("↑ 12K  ↓ 1.2M"));
    EXPECT_EQ(property(service, QStringLiteral("XAyatanaLabel")).toString(), QStringLiteral("1.2M"));
    // No menu was set in this test, yet the item still names the menu's path.
    EXPECT_EQ(property(service, QStringLiteral("Menu")).value<QDBusObjectPath>().path(), QStringLiteral("/MenuBar"));
}

// The host's side of the menu: the layout with the entries' labels and separator, the
// properties of a group, and a click that runs the entry's command once the call returned.
TEST_F(SniHostTest, EveryItemExportsTheMenuThatHostsOpen) {
    serveWatcher();
    SniHost host({.busAddress = address()});
    QString language = QStringLiteral("打开 Ovra");
    std::vector<QString> ran;
    // One function serves the menus of all the items. It reads language by reference, so calling
    // it again after a change gives the new title.
    host.setMenu([&] {
        return QList<StatusMenuEntry>{
            {.title = language, .trigger = [&] { ran.push_back(QStringLiteral("open")); }},
            {.separator = true},
            {.title = QStringLiteral("退出 Ovra"),
             .trigger = [&] { ran.push_back(QStringLiteral("quit")); },
             .shortcut = QStringLiteral("Ctrl+Q")},
        };
    });
    host.add(QStringLiteral("cpu"));
    host.add(QStringLiteral("memory"));
    ASSERT_TRUE(waitUntil([&] { return host.registrations() == 2; }));
    const QString service = host.serviceName(QStringLiteral("memory"));
    // The second item is used on purpose: menuOpened below has to report "memory", which an id
    // fixed to the first item would not pass.
    const QString menuPath = property(service, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    ASSERT_FALSE(menuPath.isEmpty());
    const QString iface = QStringLiteral("com.canonical.dbusmenu");
    const auto call = [&](const QString& member, const QVariantList& args) {
        auto m = QDBusMessage::createMethodCall(service, menuPath, iface, member);
        m.setArguments(args);
        return client_->call(m, QDBus::BlockWithGui, 5000);
    };
    const auto fetch = [&](uint* revision = nullptr) {
        // Parent 0 is the root, depth -1 means all levels, and an empty list of names asks for all
        // properties. The reply holds the revision and then the layout; with another number of
        // arguments the caller gets an empty layout.
        const auto reply = call(QStringLiteral("GetLayout"), {0, -1, QStringList()});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        DBusMenuLayout layout;
        if (reply.arguments().size() != 2) return layout;
        if (revision) *revision = reply.arguments()[0].toUInt();
        reply.arguments()[1].value<QDBusArgument>() >> layout;
        return layout;
    };
    uint first = 0;
    const auto layout = fetch(&first);
    // The root has id 0 and the entries count up from 1 in the order of the list. The separator
    // takes a number as well, so the quit entry is 3, the id used in the calls below.
    EXPECT_EQ(layout.id, 0);
    EXPECT_EQ(layout.properties.value(QStringLiteral("children-display")).toString(), QStringLiteral("submenu"));
    ASSERT_EQ(layout.children.size(), 3);
    EXPECT_EQ(layout.children[0].id, 1);
    EXPECT_EQ(layout.children[0].properties.value(QStringLiteral("label")).toString(), QStringLiteral("打开 Ovra"));
    EXPECT_EQ(layout.children[1].properties.value(QStringLiteral("type")).toString(), QStringLiteral("separator"));
    EXPECT_EQ(layout.children[2].properties.value(QStringLiteral("label")).toString(), QStringLiteral("退出 Ovra"));
    EXPECT_TRUE(layout.children[2].properties.contains(QStringLiteral("shortcut")));

    // Entry 3 also has a shortcut, but only "label" was asked for, so only that may come back.
    const auto group = call(QStringLiteral("GetGroupProperties"), {QVariant::fromValue(QList<int>{3}), QStringList{"label"}});
    ASSERT_EQ(group.type(), QDBusMessage::ReplyMessage) << group.errorMessage().toStdString();
    const auto props = qdbus_cast<DBusMenuPropertiesList>(group.arguments().value(0).value<QDBusArgument>());
    ASSERT_EQ(props.size(), 1);
    EXPECT_EQ(props[0].properties, (QVariantMap{{"label", QStringLiteral("退出 Ovra")}}));

    // One property at a time, answered at once for any id and name: what the entry has, else the
    // protocol's default (an empty text for a name it does not define).
    {
        struct Case {
            int id;
            const char* name;
            QVariant value;
        };
        // The menu has ids 0 to 3, so -1 and 4 name no entry and still get an answer: an empty
        // label, and true for visible. Entry 1 exists but sets no toggle-state, which gives the
        // default -1.
        const Case cases[] = {
            {3, "label", QStringLiteral("退出 Ovra")},
            {1, "icon-name", QString()},
            {2, "label", QString()},
            {1, "toggle-state", -1},
            {0, "children-display", QStringLiteral("submenu")},
            {1, "no-such-property", QString()},
            {-1, "label", QString()},
            {4, "visible", true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.id) + " " + c.name);
            auto m = QDBusMessage::createMethodCall(service, menuPath, iface, QStringLiteral("GetProperty"));
            m << c.id << QString::fromLatin1(c.name);
            // The limit is shorter than elsewhere, so a property left unanswered shows up as an
            // error after one second.
            const auto reply = client_->call(m, QDBus::BlockWithGui, 1000);
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
            EXPECT_EQ(reply.arguments().value(0).value<QDBusVariant>().variant(), c.value);
        }
    }

    // A click on the separator does nothing; on "退出 Ovra" it runs the command after the call.
    EXPECT_EQ(call(QStringLiteral("Event"), {2, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(call(QStringLiteral("Event"), {3, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u}).type(),
              QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitUntil([&] { return !ran.empty(); }));
    // Exactly one command: the click on entry 2 added nothing, and the one on entry 3 did not run
    // "open".
    EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("quit")});

    // The app hears which item's menu a host shows, whether it says so before or after.
    QStringList opened;
    QObject::connect(&host, &StatusItemHost::menuOpened, &host, [&](const QString& id) { opened << id; });
    EXPECT_EQ(call(QStringLiteral("Event"), {0, QStringLiteral("opened"), QVariant::fromValue(QDBusVariant(0)), 0u}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(call(QStringLiteral("Event"), {1, QStringLiteral("opened"), QVariant::fromValue(QDBusVariant(0)), 0u}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(opened, QStringList{QStringLiteral("memory")}) << "only the whole menu's opening counts";
    // Titles in another language: the host learns it before it shows the menu again.
    language = QStringLiteral("Open Ovra");
    // True tells the host to fetch the layout again, as the titles have changed since the last
    // time. The call also counts as an opening, which is why "memory" is now listed twice.
    const auto about = call(QStringLiteral("AboutToShow"), {0});
    ASSERT_EQ(about.type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(about.arguments().value(0).toBool());
    EXPECT_EQ(opened, (QStringList{QStringLiteral("memory"), QStringLiteral("memory")}));
    uint second = 0;
    EXPECT_EQ(fetch(&second).children.value(0).properties.value(QStringLiteral("label")).toString(), QStringLiteral("Open Ovra"));
    // A host compares revisions to know that its copy is out of date, so a changed title has to
    // come with a higher number.
    EXPECT_GT(second, first);
}

TEST_F(SniHostTest, ActivateAndContextMenuComeBackAsAnchoredClicks) {
    serveWatcher();
    SniHost host({.busAddress = address()});
    host.add(QStringLiteral("cpu"));
    ASSERT_TRUE(waitUntil([&] { return host.registrations() == 1; }));
    struct Click {
        QString id;
        StatusClick kind;
        std::optional<QPoint> anchor;
    };
    std::vector<Click> clicks;
    QObject::connect(&host, &StatusItemHost::clicked, &host,
                     [&](const QString& id, StatusClick kind, std::optional<QPoint> anchor) {
                         clicks.push_back({id, kind, anchor});
                     });
    const QString service = host.serviceName(QStringLiteral("cpu"));
    const QString iface = QStringLiteral("org.kde.StatusNotifierItem");
    EXPECT_EQ(callItem(service, iface, QStringLiteral("Activate"), {10, 20}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(callItem(service, iface, QStringLiteral("ContextMenu"), {300, 4}).type(), QDBusMessage::ReplyMessage);
    // There is no wait here: each click is signalled while its call is still being served. The two
    // integers of a call become the anchor, so 10 and 20 give QPoint(10, 20).
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].id, QStringLiteral("cpu"));
    EXPECT_EQ(clicks[0].kind, StatusClick::primary);
    EXPECT_EQ(clicks[0].anchor, QPoint(10, 20));
    EXPECT_EQ(clicks[1].kind, StatusClick::context);
    EXPECT_EQ(clicks[1].anchor, QPoint(300, 4));
}

// A host that opens an item's menu on a primary click when it has one gets no menu, so one
// click activates the item (the panel); the others get it for their context click. The program
// that owns the watcher decides, whenever a watcher appears.
TEST_F(SniHostTest, TheMenuIsOfferedOnlyToHostsThatOpenItOnAContextClick) {
    serveWatcher();
    // The lambda below reads this variable by reference, so a later assignment changes what the
    // host is told without a new watcher.
    QString program = QStringLiteral("gnome-shell");
    SniHost host({.busAddress = address(), .watcherProgram = [&] { return program; }});
    host.add(QStringLiteral("cpu"));
    ASSERT_TRUE(waitUntil([&] { return host.registrations() == 1; }));
    const auto menuOf = [&](const QString& id) {
        return property(host.serviceName(id), QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    };
    // This path stands for "no menu". The property keeps a valid object path, which D-Bus requires
    // of the type.
    EXPECT_EQ(menuOf(QStringLiteral("cpu")), QStringLiteral("/NO_DBUSMENU"));
    EXPECT_FALSE(property(host.serviceName(QStringLiteral("cpu")), QStringLiteral("ItemIsMenu")).toBool());
    program = QStringLiteral("waybar");
    host.add(QStringLiteral("memory"));
    ASSERT_TRUE(waitUntil([&] { return host.registrations() == 2; }));
    EXPECT_EQ(menuOf(QStringLiteral("memory")), QString::fromLatin1(DBusMenu::path));
    // The first item keeps the answer from its own registration, although the program has changed
    // since: adding another item does not revise it.
    EXPECT_EQ(menuOf(QStringLiteral("cpu")), QStringLiteral("/NO_DBUSMENU"));
}

// GNOME Shell's host calls Activate for a single click only until a call succeeds (a double click
// from then on): its calls are answered with the error GLib reads as "cancelled", which it takes
// for neither a success nor a fault. Every other host gets a plain answer. Each call is a click.
TEST_F(SniHostTest, GnomeShellsActivateCallsAreAnsweredAsCancelledAndStillClick) {
    serveWatcher();
    struct Case {
        const char* program;
        QDBusMessage::MessageType answer;
        QString error;
    };
    // The error name is how GLib encodes an error of its own over D-Bus: the quark
    // g-io-error-quark with the other characters escaped (_2d is a dash), then the code, 19, which
    // is G_IO_ERROR_CANCELLED.
    const Case cases[] = {
        {"gnome-shell", QDBusMessage::ErrorMessage,
         QStringLiteral("org.gtk.GDBus.UnmappedGError.Quark._g_2dio_2derror_2dquark.Code19")},
        {"waybar", QDBusMessage::ReplyMessage, QString()},
        {"xfce4-panel", QDBusMessage::ReplyMessage, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        SniHost host({.busAddress = address(), .watcherProgram = [&] { return QString::fromLatin1(c.program); }});
        host.add(QStringLiteral("cpu"));
        // Each case builds a new host, whose count starts over. The watcher's list is not cleared
        // between cases, so its count() would not do here.
        ASSERT_TRUE(waitUntil([&] { return host.registrations() == 1; }));
        int clicks = 0;
        QObject::connect(&host, &StatusItemHost::clicked, &host, [&] { ++clicks; });
        // The second call shows that the first one's answer changes nothing. The click count has
        // to rise each time, also when the caller is given an error.
        for (int call = 1; call <= 2; ++call) {
            const auto answer = callItem(host.serviceName(QStringLiteral("cpu")), QStringLiteral("org.kde.StatusNotifierItem"),
                                         QStringLiteral("Activate"), {10, 20});
            EXPECT_EQ(answer.type(), c.answer);
            EXPECT_EQ(answer.errorName(), c.error);
            EXPECT_EQ(clicks, call);
        }
    }
}

// Counts the NewIcon signals an item sends.
class SignalCounter : public QObject {
    Q_OBJECT
public:
    int count = 0;
public slots:
    // QDBusConnection::connect finds its slot by name, which is why this class needs Q_OBJECT and
    // the moc file included at the end.
    void onSignal() { ++count; }
};

TEST_F(SniHostTest, UnchangedIconBytesSendNoNewIcon) {
    serveWatcher();
    SniHost host({.busAddress = address()});
    host.add(QStringLiteral("cpu"));
    ASSERT_TRUE(waitUntil([&] { return host.registrations() == 1; }));
    SignalCounter counter;
    // Subscribed before the first image is set, or the signal for it could be missed.
    ASSERT_TRUE(client_->connect(host.serviceName(QStringLiteral("cpu")), QString::fromLatin1(SniHost::itemPath),
                                 QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("NewIcon"), &counter,
                                 SLOT(onSignal())));
    QImage a(22, 22, QImage::Format_ARGB32_Premultiplied);
    a.fill(Qt::black);
    QImage b = a.copy();
    // One differing pixel is enough to make b a new icon.
    b.setPixelColor(0, 0, Qt::white);
    host.setImage(QStringLiteral("cpu"), {a, {}});
    ASSERT_TRUE(waitUntil([&] { return counter.count == 1; }));
    host.setImage(QStringLiteral("cpu"), {a.copy(), {}}); // same bytes
    host.setImage(QStringLiteral("cpu"), {b, {}});
    // The changed image follows the unchanged one as a marker. Had the equal bytes sent a signal
    // too, this wait would still end at 2, but the count would reach 3 after the round trip below.
    ASSERT_TRUE(waitUntil([&] { return counter.count >= 2; }));
    // Round trip so any stray signal would have arrived.
    EXPECT_FALSE(property(host.serviceName(QStringLiteral("cpu")), QStringLiteral("Id")).isNull());
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.count, 2);
}

TEST_F(SniHostTest, AWatcherThatStartsLaterLearnsEveryItem) {
    SniHost host({.busAddress = address()});
    host.add(QStringLiteral("cpu"));
    host.add(QStringLiteral("network"));
    // Both items are added while nobody owns the watcher's name, so they have nobody to register
    // with yet.
    EXPECT_FALSE(SniHost::watcherPresent(*client_));
    serveWatcher();
    EXPECT_TRUE(SniHost::watcherPresent(*client_));
    // The items are not added again: the host has to notice the new watcher and register both by
    // itself.
    ASSERT_TRUE(waitUntil([&] { return watcher_.count() == 2; }));
}

} // namespace
} // namespace ovra

#include "SniHostTest.moc"

/*
 * Checks PolkitAuthority over a real, private dbus-daemon. The fixture starts the daemon, claims
 * polkit's bus name on it and answers requests from a serving thread, then points the system bus
 * address there. Each request is recorded in a FakePolkit that the test body reads once check has
 * returned, and whose flags it changes only between calls.
 */
#include "helper/PolkitAuthority.h"
#include "testkit/TempDir.h"

#include <atomic>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <thread>
#include <unistd.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;

// What the stand-in polkit received, and what it answers.
struct FakePolkit {
    std::string subjectKind, action, cancellationId;
    std::map<std::string, std::uint64_t> subject;
    std::uint32_t flags = 0;
    bool authorize = true;
    bool fail = false;
};

// Reads the request strictly in the order of its signature, since sd-bus messages are consumed
// front to back. Each container entered must be left again before the next field can be read.
int checkAuthorization(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    auto& polkit = *static_cast<FakePolkit*>(userdata);
    const char* kind = nullptr;
    if (sd_bus_message_enter_container(m, 'r', "sa{sv}") < 0 || sd_bus_message_read(m, "s", &kind) < 0 ||
        sd_bus_message_enter_container(m, 'a', "{sv}") < 0)
        return -EINVAL;
    polkit.subjectKind = kind;
    // Entering returns 0 at the end of the array, which ends the loop.
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        const char* contents = nullptr;
        char type = 0;
        // The variant's content type has to be peeked first, because entering it requires that
        // signature.
        if (sd_bus_message_read(m, "s", &key) < 0 || sd_bus_message_peek_type(m, &type, &contents) < 0 ||
            sd_bus_message_enter_container(m, 'v', contents) < 0)
            return -EINVAL;
        std::uint64_t value = 0;
        if (contents == std::string("u")) {
            std::uint32_t v = 0;
            sd_bus_message_read(m, "u", &v);
            value = v;
        } else if (contents == std::string("t")) {
            sd_bus_message_read(m, "t", &value);
        } else if (contents == std::string("i")) {
            std::int32_t v = 0;
            sd_bus_message_read(m, "i", &v);
            // Negative numbers are sign-extended, so -1 would be recorded as 18446744073709551615.
            value = static_cast<std::uint64_t>(v);
        }
        // The wire type is part of the key, so a pid sent as a signed integer would appear as
        // "pid:i" and fail the comparison with "pid:u". Entries are not cleared between calls.
        polkit.subject[std::string(key) + ":" + contents] = value;
        // Leaves the variant, then the dictionary entry; the pair after the loop leaves the array
        // and the struct.
        sd_bus_message_exit_container(m);
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    sd_bus_message_exit_container(m);
    const char* action = nullptr;
    const char* cancellation = nullptr;
    if (sd_bus_message_read(m, "s", &action) < 0 || sd_bus_message_skip(m, "a{ss}") < 0 ||
        sd_bus_message_read(m, "us", &polkit.flags, &cancellation) < 0)
        return -EINVAL;
    polkit.action = action;
    polkit.cancellationId = cancellation;
    // The request is already recorded at this point, so a failing call can still be inspected. The
    // negative return value makes sd-bus send the error as the reply.
    if (polkit.fail) return sd_bus_error_set(error, "org.freedesktop.PolicyKit1.Error.Failed", "no such action");
    // The last 0 is the element count of the a{ss} array, so the details are empty and no further
    // arguments follow.
    return sd_bus_reply_method_return(m, "(bba{ss})", polkit.authorize, 0, 0);
}

const sd_bus_vtable kAuthorityVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("CheckAuthorization", "(sa{sv})sa{ss}us", "(bba{ss})", checkAuthorization, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// A private message bus with a stand-in polkit on it, reached as the "system bus".
class PolkitAuthorityTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path config =
            t.write("bus.conf",
                    "<busconfig><type>session</type><listen>unix:path=" + (t / "bus").native() +
                        "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
                        "<allow own=\"*\"/><allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>");
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        daemon = ::fork();
        if (daemon == 0) {
            ::dup2(out[1], 1);
            ::execl("/usr/bin/dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile", "--print-address=1",
                    ("--config-file=" + config.native()).c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The daemon prints its address once it listens.
        char buf[512];
        // Blocks until the daemon prints its address or the last write end closes. If exec fails,
        // the child exits and read returns 0, which works only because the parent has closed its
        // own write end.
        const ssize_t n = ::read(out[0], buf, sizeof buf - 1);
        ::close(out[0]);
        // Skipping leaves SetUp early but TearDown still runs, so it has to cope with a null
        // server and a thread that was never started.
        if (n <= 0) GTEST_SKIP() << "dbus-daemon did not start";
        address = std::string(buf, static_cast<size_t>(n));
        while (!address.empty() && (address.back() == '\n')) address.pop_back();

        ASSERT_GE(sd_bus_new(&server), 0);
        ASSERT_GE(sd_bus_set_address(server, address.c_str()), 0);
        // Makes sd-bus perform the Hello handshake that a message bus, unlike a direct peer,
        // expects first.
        ASSERT_GE(sd_bus_set_bus_client(server, 1), 0);
        ASSERT_GE(sd_bus_start(server), 0);
        ASSERT_GE(sd_bus_add_object_vtable(server, nullptr, "/org/freedesktop/PolicyKit1/Authority",
                                           "org.freedesktop.PolicyKit1.Authority", kAuthorityVtable, &polkit),
                  0);
        ASSERT_GE(sd_bus_request_name(server, "org.freedesktop.PolicyKit1", 0), 0);
        // From here until the join only this thread may use the connection, as sd-bus objects are
        // not thread-safe. A positive result means more work may be queued, so it loops at once;
        // otherwise it waits at most 20,000 microseconds, which bounds how late it notices the
        // stop flag.
        serving = std::thread([this] {
            while (!stopping) {
                if (sd_bus_process(server, nullptr) > 0) continue;
                sd_bus_wait(server, 20'000);
            }
        });
        systemBus.emplace("DBUS_SYSTEM_BUS_ADDRESS", address);
    }
    void TearDown() override {
        systemBus.reset();
        // The flag must be set before the join, or the loop would never end, and the join must
        // come before the connection is released.
        stopping = true;
        if (serving.joinable()) serving.join();
        sd_bus_flush_close_unref(server);
        // The check matters when fork never succeeded: daemon is then -1, and kill with -1 signals
        // every process the user may signal.
        if (daemon > 0) {
            ::kill(daemon, SIGTERM);
            ::waitpid(daemon, nullptr, 0);
        }
    }

    test::TempDir t;
    pid_t daemon = -1;
    std::string address;
    sd_bus* server = nullptr;
    FakePolkit polkit;
    std::atomic<bool> stopping{false};
    std::thread serving;
    // Optional because the address is known only after the daemon has started.
    std::optional<test::EnvGuard> systemBus;
};

TEST_F(PolkitAuthorityTest, AsksForTheUnixProcessAndReadsTheAnswer) {
    PolkitAuthority authority(std::chrono::seconds(10));
    // The start time does not fit in 32 bits, so truncation on the way would change the recorded
    // value.
    const AuthorizationSubject subject{4242, 987654321012ull, 1000};
    EXPECT_EQ(authority.check(subject, HelperActions::remove), AuthorityDecision::authorized);
    EXPECT_EQ(polkit.subjectKind, "unix-process");
    EXPECT_EQ(polkit.subject,
              (std::map<std::string, std::uint64_t>{{"pid:u", 4242}, {"start-time:t", 987654321012ull}, {"uid:i", 1000}}));
    EXPECT_EQ(polkit.action, HelperActions::remove);
    EXPECT_EQ(polkit.flags, 1u); // the user may be asked to authenticate
    EXPECT_EQ(polkit.cancellationId, "");

    polkit.authorize = false;
    EXPECT_EQ(authority.check(subject, HelperActions::maintenance), AuthorityDecision::refused);
    EXPECT_EQ(polkit.action, HelperActions::maintenance);

    // Tested before authorize in the handler, so the reply is an error rather than a "no", and the
    // result must be unavailable, not refused.
    polkit.fail = true;
    EXPECT_EQ(authority.check(subject, HelperActions::maintenance), AuthorityDecision::unavailable);
}

TEST(PolkitAuthority, NoBusMeansUnavailable) {
    // Nothing listens at this path, so the failure comes from connecting and not from an answer.
    test::EnvGuard bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/ovra-test-bus");
    PolkitAuthority authority(std::chrono::seconds(1));
    EXPECT_EQ(authority.check({1, 1, 0}, HelperActions::remove), AuthorityDecision::unavailable);
}

} // namespace
} // namespace ovra

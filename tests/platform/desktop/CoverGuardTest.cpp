#include "platform/desktop/CoverGuard.h"

#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

using namespace ovra;
using namespace std::chrono_literals;

namespace {

// An X server of the test's own, gone with the fixture.
class CoverGuardOnXServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "no Xvfb";
        server_.setProgram(QStringLiteral("Xvfb"));
        server_.setArguments({"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
        server_.start();
        ASSERT_TRUE(server_.waitForStarted());
        // It writes its display's number once it takes clients.
        QByteArray line;
        while (!line.contains('\n') && server_.waitForReadyRead(20000)) line += server_.readAllStandardOutput();
        bool ok = false;
        const int number = line.trimmed().toInt(&ok);
        ASSERT_TRUE(ok) << "Xvfb said " << line.constData();
        display_ = ":" + std::to_string(number);
        x_ = xcb_connect(display_.c_str(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(x_), 0);
    }
    void TearDown() override {
        if (x_) xcb_disconnect(x_);
        server_.kill();
        server_.waitForFinished();
    }

    // A mapped window out of any window manager's hands, as a cover is.
    xcb_window_t mappedWindow() {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
        const xcb_window_t window = xcb_generate_id(x_);
        const std::uint32_t values[] = {1};
        xcb_create_window(x_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 640, 440, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(x_, window);
        return window;
    }
    std::uint8_t mapState(xcb_window_t window) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
            xcb_get_window_attributes_reply(x_, xcb_get_window_attributes(x_, window), nullptr), &std::free);
        return reply ? reply->map_state : 0xff;
    }

    QProcess server_;
    std::string display_;
    xcb_connection_t* x_ = nullptr;
};

} // namespace

TEST_F(CoverGuardOnXServer, UnmapsTheCoverOnTheServerOnceTheGuiThreadIsLate) {
    const xcb_window_t cover = mappedWindow();
    ASSERT_EQ(mapState(cover), XCB_MAP_STATE_VIEWABLE);
    std::atomic<std::int64_t> nowMs{0};
    const CoverGuard::Clock::time_point start{};
    CoverGuard guard(
        display_, [&] { return start + std::chrono::milliseconds(nowMs.load()); }, [] {}, 250ms);
    ASSERT_TRUE(guard.connected());

    guard.covered(cover);
    nowMs = 249;
    EXPECT_FALSE(guard.look());
    EXPECT_EQ(mapState(cover), XCB_MAP_STATE_VIEWABLE) << "taken down while the GUI thread was on time";

    // The guard's own thread may take it first: either way the server has unmapped it once a
    // look returns (it waits for the other's).
    nowMs = 250;
    guard.look();
    EXPECT_EQ(mapState(cover), XCB_MAP_STATE_UNMAPPED) << "the cover stayed up while the GUI thread stood still";
    EXPECT_FALSE(guard.look()) << "taken down twice";
    EXPECT_TRUE(guard.answered()) << "the GUI thread is not told to put it up again";

    // Up again by the GUI thread's hand: guarded anew.
    xcb_map_window(x_, cover);
    guard.covered(cover);
    ASSERT_EQ(mapState(cover), XCB_MAP_STATE_VIEWABLE);
    nowMs = 499;
    EXPECT_FALSE(guard.look());
    EXPECT_FALSE(guard.answered());
    nowMs = 750;
    guard.look();
    EXPECT_EQ(mapState(cover), XCB_MAP_STATE_UNMAPPED) << "not guarded once it went up again";
}

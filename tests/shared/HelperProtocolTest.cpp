/*
 * Checks two layers of the helper's messages: the JSON bodies of requests and replies, and the
 * length-prefixed frames that carry bodies over a socket. Requests are encoded, decoded and
 * compared, and decoding yields either a request or a text naming the fault. Replies are decoded
 * against the operation that was called, so a mismatched one is refused. The frame test keeps
 * using one stream across several steps, so each read that succeeds must stop exactly where the
 * next frame starts.
 */
#include "shared/HelperFrame.h"
#include "shared/HelperProtocol.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace ovra {
namespace {

using Op = HelperRequest::Operation;

TEST(HelperProtocol, RequestsRoundTripUnderTheirSelectors) {
    EXPECT_EQ(OvraHelperInfo::version, "0.3.0");
    auto decoded = HelperProtocol::decodeRequest(
        HelperProtocol::encodeRequest(HelperRequest::removeProtected({"/var/log/a b", "/var/log/日志/"})).value());
    ASSERT_TRUE(std::holds_alternative<HelperRequest>(decoded));
    EXPECT_EQ(std::get<HelperRequest>(decoded).operation, Op::removeProtected);
    EXPECT_EQ(std::get<HelperRequest>(decoded).paths, (std::vector<std::string>{"/var/log/a b", "/var/log/日志/"}));

    const std::string body = HelperProtocol::encodeRequest(HelperRequest::runMaintenance("flushDNS")).value();
    EXPECT_NE(body.find("runMaintenance:reply:"), std::string::npos);
    EXPECT_EQ(std::get<HelperRequest>(HelperProtocol::decodeRequest(body)).task, "flushDNS");
    EXPECT_EQ(std::get<HelperRequest>(HelperProtocol::decodeRequest(R"({"selector":"versionWithReply:"})")).operation,
              Op::version);
    // JSON carries only UTF-8: such a request is refused before anything is sent.
    for (const auto& request :
         {HelperRequest::removeProtected({"/var/log/ok", "/var/log/\xff"}), HelperRequest::runMaintenance("flush\xff")}) {
        const auto encoded = HelperProtocol::encodeRequest(request);
        ASSERT_FALSE(encoded);
        EXPECT_FALSE(encoded.error().localizedDescription.empty());
    }
}

TEST(HelperProtocol, MalformedRequestsNameTheirFault) {
    // The rows fail at different depths: no JSON at all, JSON that is not an object, a field of
    // the wrong type, a missing task, an unknown selector, and bytes that are not UTF-8.
    for (const char* body : {"", "[]", "{", "{\"selector\":3}", "{\"selector\":\"runMaintenance:reply:\"}",
                             "{\"selector\":\"removeProtectedWithPaths:reply:\",\"paths\":[1]}",
                             "{\"selector\":\"removeProtectedWithPaths:reply:\",\"paths\":\"/var/log/x\"}",
                             "{\"selector\":\"deleteEverything:\"}", "{\"selector\":\"x\",\"paths\":[\"\xff\"]}"}) {
        auto decoded = HelperProtocol::decodeRequest(body);
        ASSERT_TRUE(std::holds_alternative<std::string>(decoded)) << body;
        EXPECT_FALSE(std::get<std::string>(decoded).empty());
    }
}

TEST(HelperProtocol, RequestsOutOfBoundsAreRefusedWhateverTheirShape) {
    const std::string removal = "{\"selector\":\"removeProtectedWithPaths:reply:\",\"paths\":";
    // Builds a JSON array of equal strings: listOf(2, 3) gives ["aaa","aaa"].
    auto listOf = [](std::size_t count, std::size_t length) {
        std::string out = "[";
        for (std::size_t i = 0; i < count; ++i) out += (i ? ",\"" : "\"") + std::string(length, 'a') + "\"";
        return out + "]";
    };
    // Nesting this deep could exhaust the stack of a parser that recurses per level, so decoding
    // must refuse it, both as the whole body and under an unknown key.
    const std::string deep(100000, '[');
    // Both limits are inclusive: a list at maxRequestPaths and maxPathBytes passes, one more of
    // either fails. Unknown keys are tolerated when they hold plain values, but nested containers,
    // a repeated key and text after the closing brace are refused.
    const struct {
        std::string body;
        bool accepted;
    } cases[] = {
        {removal + listOf(HelperProtocol::maxRequestPaths, HelperProtocol::maxPathBytes) + "}", true},
        {removal + listOf(HelperProtocol::maxRequestPaths + 1, 1) + "}", false},
        {removal + listOf(1, HelperProtocol::maxPathBytes + 1) + "}", false},
        {removal + "[[\"/var/log/x\"]]}", false},
        {removal + "[\"/var/log/x\"],\"paths\":[\"/var/log/y\"]}", false},
        {"{\"selector\":\"runMaintenance:reply:\",\"task\":\"" + std::string(HelperProtocol::maxNameBytes + 1, 't') + "\"}",
         false},
        {"{\"selector\":\"versionWithReply:\",\"extra\":{\"a\":1}}", false},
        {"{\"selector\":\"versionWithReply:\",\"extra\":" + deep + "}", false},
        {deep, false},
        {"{\"selector\":\"versionWithReply:\",\"note\":\"later\",\"n\":3}", true},
        {"{\"selector\":\"versionWithReply:\"} trailing", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 120));
        const auto decoded = HelperProtocol::decodeRequest(c.body);
        EXPECT_EQ(std::holds_alternative<HelperRequest>(decoded), c.accepted);
        if (!c.accepted) {
            EXPECT_FALSE(std::get<std::string>(decoded).empty());
        }
    }
    // The largest list the bounds allow, escaped throughout, still fits one request.
    const std::vector<std::string> fullest(HelperProtocol::maxRequestPaths, std::string(HelperProtocol::maxPathBytes, '"'));
    // Each quote needs a backslash in JSON, so the paths take twice maxRequestPaths * maxPathBytes
    // bytes in the body before any punctuation.
    const auto body = HelperProtocol::encodeRequest(HelperRequest::removeProtected(fullest)).value();
    EXPECT_LE(body.size(), HelperProtocol::maxRequestBytes);
    EXPECT_EQ(std::get<HelperRequest>(HelperProtocol::decodeRequest(body)).paths, fullest);
    EXPECT_LT(HelperProtocol::maxRequestBytes, HelperFrame::maxBodyBytes / 32);
}

TEST(HelperProtocol, RepliesRoundTripAndAreCheckedAgainstTheCall) {
    auto r = HelperProtocol::decodeReply(HelperProtocol::encodeReply(RemoveProtectedReply{4096, {"/var/log/x/"}}),
                                         Op::removeProtected);
    ASSERT_TRUE(r && std::holds_alternative<RemoveProtectedReply>(*r));
    EXPECT_EQ(std::get<RemoveProtectedReply>(*r).freed, 4096);
    EXPECT_EQ(std::get<RemoveProtectedReply>(*r).failed, std::vector<std::string>{"/var/log/x/"});

    auto m = HelperProtocol::decodeReply(HelperProtocol::encodeReply(MaintenanceReply{true, std::nullopt}), Op::runMaintenance);
    ASSERT_TRUE(m && std::holds_alternative<MaintenanceReply>(*m));
    EXPECT_TRUE(std::get<MaintenanceReply>(*m).ok);
    EXPECT_FALSE(std::get<MaintenanceReply>(*m).message.has_value());

    auto e = HelperProtocol::decodeReply(HelperProtocol::encodeReply(HelperErrorReply{"bad"}), Op::version);
    ASSERT_TRUE(e && std::holds_alternative<HelperErrorReply>(*e));
    // A reply of another call is not taken for this one.
    EXPECT_FALSE(HelperProtocol::decodeReply(HelperProtocol::encodeReply(VersionReply{"0.3.0"}), Op::removeProtected));
    EXPECT_FALSE(HelperProtocol::decodeReply("{\"ok\":true,\"message\":5}", Op::runMaintenance));
}

TEST(HelperFrame, FramesCarryBodiesAndRefuseOversizedOnes) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    // An absolute deadline shared by the calls that should succeed, so together they get five
    // seconds, not five each.
    const auto soon = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    ASSERT_TRUE(HelperFrame::write(sv[0], "hello", soon));
    // An empty body is a valid frame, not an end of stream; reading it must also clear the "hello"
    // left in body.
    ASSERT_TRUE(HelperFrame::write(sv[0], "", soon));
    std::string body;
    EXPECT_EQ(HelperFrame::read(sv[1], body, soon), HelperFrame::ReadStatus::ok);
    EXPECT_EQ(body, "hello");
    EXPECT_EQ(HelperFrame::read(sv[1], body, soon), HelperFrame::ReadStatus::ok);
    EXPECT_EQ(body, "");

    // A length of 4294967295 is refused from the header alone. The four bytes are consumed and no
    // body follows, so the next frame written starts in the right place.
    const unsigned char huge[4] = {0xff, 0xff, 0xff, 0xff};
    ASSERT_EQ(::write(sv[0], huge, 4), 4);
    EXPECT_EQ(HelperFrame::read(sv[1], body, soon), HelperFrame::ReadStatus::oversized);

    // A body longer than one step arrives whole.
    const std::string large(3 * HelperFrame::growthStepBytes + 17, 'z');
    // Written from a second thread because a large body may not fit in the socket buffer; a single
    // thread would then wait in write with nobody reading.
    std::thread writer([&] { EXPECT_TRUE(HelperFrame::write(sv[0], large, soon)); });
    EXPECT_EQ(HelperFrame::read(sv[1], body, soon), HelperFrame::ReadStatus::ok);
    writer.join();
    EXPECT_EQ(body, large);

    // A length announced but not sent costs nothing: the buffer stays near what arrived.
    const unsigned char announced[4] = {0x00, 0xff, 0xff, 0xff};
    // Taken high byte first, the header promises 16777215 bytes, yet ten arrive, so the read can
    // end only at its deadline.
    ASSERT_EQ(::write(sv[0], announced, 4), 4);
    ASSERT_EQ(::write(sv[0], "0123456789", 10), 10);
    EXPECT_EQ(HelperFrame::read(sv[1], body, std::chrono::steady_clock::now() + std::chrono::milliseconds(20)),
              HelperFrame::ReadStatus::timedOut);
    // body held more than three steps after the previous successful read, so this also requires
    // that the old capacity is given up.
    EXPECT_LE(body.capacity(), 2 * HelperFrame::growthStepBytes);
    ::close(sv[0]);
    ::close(sv[1]);
    // The timed-out read stopped in the middle of a frame, so the old stream cannot be used for
    // another one.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);

    // Nothing arrives: the deadline ends the wait.
    EXPECT_EQ(HelperFrame::read(sv[1], body, std::chrono::steady_clock::now() + std::chrono::milliseconds(20)),
              HelperFrame::ReadStatus::timedOut);
    // Three of the four header bytes, then the peer closes: a cut-off frame counts as failed. The
    // next read finds no bytes at all, which counts as closed.
    const unsigned char half[3] = {0, 0, 9};
    ASSERT_EQ(::write(sv[0], half, 3), 3);
    ::close(sv[0]);
    EXPECT_EQ(HelperFrame::read(sv[1], body, soon), HelperFrame::ReadStatus::failed);
    EXPECT_EQ(HelperFrame::read(sv[1], body, soon), HelperFrame::ReadStatus::closed);
    ::close(sv[1]);
}

} // namespace
} // namespace ovra

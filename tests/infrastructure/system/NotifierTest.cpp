/*
 * Tests the notifier against a fake notification center that answers synchronously. A notification
 * first reads the authorization status, asks for permission if that is undetermined, and is posted
 * when the answer allows it. The fake keeps requests and posts in order, so a test can compare
 * them as soon as the call returns.
 */
#include "design/locale/OLocale.h"
#include "infrastructure/system/Notifier.h"

#include <gtest/gtest.h>
#include <vector>

namespace ovra {
namespace {

// Answers at once with a configured state; records what was asked and posted.
class FakeCenter : public NotificationCenter {
public:
    NotificationAuthorizationStatus status = NotificationAuthorizationStatus::authorized;
    bool grants = true;
    std::vector<unsigned> requested;
    std::vector<NotificationRequest> posted;

    void getAuthorizationStatus(std::function<void(NotificationAuthorizationStatus)> handler) override { handler(status); }
    void requestAuthorization(unsigned options, std::function<void(bool)> handler) override {
        requested.push_back(options);
        // A grant is kept in the status, so the next notification finds it authorized. Without
        // this line the last check below would see a second request.
        if (grants) status = NotificationAuthorizationStatus::authorized;
        handler(grants);
    }
    void add(NotificationRequest request) override { posted.push_back(std::move(request)); }
};

class NotifierTest : public ::testing::Test {
protected:
    // The expected texts are Chinese and the current language is shared state, so it is set before
    // each test.
    void SetUp() override { OLocale::setCurrent(OLang(OLang::zhHans)); }
    std::shared_ptr<FakeCenter> center = std::make_shared<FakeCenter>();
    Notifier notifier{center};
};

TEST_F(NotifierTest, CleaningDoneIsOneSilentNoteThatReplacesTheLast) {
    notifier.notifyCleaningDone("1.2 GB", 3);
    notifier.notifyCleaningDone("5 MB", 1);
    ASSERT_EQ(center->posted.size(), 2u);
    EXPECT_EQ(center->posted[0], (NotificationRequest{"ovra.clean.done", "清理完成", "已释放 1.2 GB · 清理 3 项", false}));
    EXPECT_EQ(center->posted[1].identifier, center->posted[0].identifier);
    EXPECT_EQ(center->posted[1].body, "已释放 5 MB · 清理 1 项");
    EXPECT_TRUE(center->requested.empty());
}

TEST_F(NotifierTest, AlertPassesItsTextsUnchangedWithSound) {
    // Provisional permission is enough to post without asking.
    center->status = NotificationAuthorizationStatus::provisional;
    notifier.notifyAlert("Ovra 监控告警", "CPU 使用率 95%", "rule-7");
    ASSERT_EQ(center->posted.size(), 1u);
    EXPECT_EQ(center->posted[0], (NotificationRequest{"rule-7", "Ovra 监控告警", "CPU 使用率 95%", true}));
}

TEST_F(NotifierTest, PermissionIsAskedWhenUndeterminedAndRespected) {
    using S = NotificationAuthorizationStatus;
    struct Case {
        S status;
        bool grants;
        bool alert; // else the cleaning note
        std::vector<unsigned> asked;
        std::size_t posted;
    };
    // An undetermined status leads to a request, 4 for the cleaning note and 6 for the alert, and
    // a refusal posts nothing. An ephemeral status or one outside the known values, here 9, is
    // treated like a denial: no request, no post.
    const Case cases[] = {
        {S::notDetermined, true, false, {4}, 1}, {S::notDetermined, true, true, {6}, 1}, {S::notDetermined, false, false, {4}, 0},
        {S::denied, true, true, {}, 0},          {S::ephemeral, true, false, {}, 0},     {static_cast<S>(9), true, false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.status) << " alert=" << c.alert);
        auto fake = std::make_shared<FakeCenter>();
        fake->status = c.status;
        fake->grants = c.grants;
        Notifier n(fake);
        if (c.alert)
            n.notifyAlert("t", "b", "id");
        else
            n.notifyCleaningDone("1 KB", 1);
        EXPECT_EQ(fake->requested, c.asked);
        EXPECT_EQ(fake->posted.size(), c.posted);
    }
    // Once answered, a later notification does not ask again.
    auto fake = std::make_shared<FakeCenter>();
    fake->status = S::notDetermined;
    Notifier n(fake);
    n.notifyCleaningDone("1 KB", 1);
    n.notifyAlert("t", "b", "id");
    // Just the cleaning note's request: the alert goes out under that grant and does not ask for
    // its own 6.
    EXPECT_EQ(fake->requested, std::vector<unsigned>{4});
    EXPECT_EQ(fake->posted.size(), 2u);
}

} // namespace
} // namespace ovra

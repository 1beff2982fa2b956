/*
 * Pins down the maintenance tasks: their order, some of their texts, and the raw strings that name
 * them. fromRawValue answers an unknown string with an empty result, while decoding from JSON
 * throws instead. The raw strings are also the JSON form, so renaming one changes what is written
 * there too.
 */
#include "shared/MaintenanceTask.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ovra {
namespace {

TEST(MaintenanceTask, CasesInOrderWithTheirTexts) {
    const auto& all = MaintenanceTask::allCases();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].rawValue(), "freeMemory");
    EXPECT_EQ(all[1].rawValue(), "flushDNS");
    EXPECT_EQ(all[2].rawValue(), "rebuildSearchIndex");
    EXPECT_EQ(all[3].rawValue(), "deleteLocalSnapshots");
    EXPECT_EQ(all[0].title(), "释放非活跃内存");
    EXPECT_EQ(all[1].detail(), "清空 DNS 解析缓存，解决某些网络访问异常。");
    EXPECT_EQ(all[3].systemImage(), "clock.arrow.circlepath");
    // Confirmation is tied to deleteLocalSnapshots alone, and a message exists exactly when it is
    // needed, so a caller can rely on either one.
    for (auto task : all) {
        EXPECT_EQ(task.needsConfirmation(), task == MaintenanceTask::deleteLocalSnapshots);
        EXPECT_EQ(task.confirmationMessage().has_value(), task.needsConfirmation());
        EXPECT_EQ(MaintenanceTask::fromRawValue(task.rawValue()), task);
    }
    EXPECT_TRUE(all[3].confirmationMessage()->starts_with("将删除本机全部 Snapper 快照。"));
}

TEST(MaintenanceTask, OnlyExactRawValuesMakeATask) {
    // Matching neither trims nor folds case: "flushDNS" is a task, "flushdns" and " flushDNS" are
    // not.
    for (const char* raw : {"flushdns", "FreeMemory", "freeMemory ", "", " flushDNS", "rebuildspotlight", "rebuildsearchindex"})
        EXPECT_FALSE(MaintenanceTask::fromRawValue(raw).has_value()) << raw;
}

TEST(MaintenanceTask, CodedAsItsRawValue) {
    nlohmann::json j = MaintenanceTask(MaintenanceTask::flushDNS);
    EXPECT_EQ(j, nlohmann::json("flushDNS"));
    EXPECT_EQ(nlohmann::json("rebuildSearchIndex").get<MaintenanceTask>(), MaintenanceTask::rebuildSearchIndex);
    // The search index's task as it was called before still decodes, as that task.
    EXPECT_EQ(nlohmann::json("rebuildSpotlight").get<MaintenanceTask>(), MaintenanceTask::rebuildSearchIndex);
    EXPECT_THROW(nlohmann::json("flushdns").get<MaintenanceTask>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json(3).get<MaintenanceTask>(), nlohmann::json::exception);
}

} // namespace
} // namespace ovra

/*
 * Pins the texts that domain values take in JSON and in file URLs: enumerations and module ids as
 * strings, a restorable item as an object of two URLs. Decoding JSON is strict and throws on a bad
 * value, while the path reader signals a refused URL by a result that tests false.
 */
#include "domain/FileUrl.h"
#include "domain/ModuleCategory.h"
#include "domain/ModuleID.h"
#include "domain/RestorableItem.h"
#include "domain/SafetyLevel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace ovra;
using nlohmann::json;

TEST(DomainJson, EnumerationsAndModuleIdAreTexts) {
    EXPECT_EQ(json(ModuleID::deepScan), json("deep-scan"));
    // Module ids are an open set: an unknown text decodes to an id of its own, unlike the two
    // enumerations.
    EXPECT_EQ(json("whatever").get<ModuleID>(), ModuleID("whatever"));
    EXPECT_EQ(json(SafetyLevel::caution), json("caution"));
    EXPECT_EQ(json("risky").get<SafetyLevel>(), SafetyLevel::risky);
    EXPECT_EQ(json(ModuleCategory::filesSpace), json("filesSpace"));
    EXPECT_EQ(json("applications").get<ModuleCategory>(), ModuleCategory::applications);
}

TEST(DomainJson, BadValuesFailToDecode) {
    EXPECT_THROW(json("Safe").get<SafetyLevel>(), json::exception);
    EXPECT_THROW(json(1).get<SafetyLevel>(), json::exception);
    EXPECT_THROW(json("Cleanup").get<ModuleCategory>(), json::exception);
    EXPECT_THROW(json::object().get<ModuleID>(), json::exception);
    EXPECT_THROW(json::parse(R"({"originalURL":"file:///a"})").get<RestorableItem>(), json::exception);
    // A bare path is refused where a file URL is expected; the next case ends in a cut-off percent
    // escape.
    EXPECT_THROW(json::parse(R"({"originalURL":"/a","trashedURL":"file:///b"})").get<RestorableItem>(), json::exception);
    EXPECT_THROW(json::parse(R"({"originalURL":"file:///a%2","trashedURL":"file:///b"})").get<RestorableItem>(), json::exception);
    EXPECT_THROW(json::array().get<RestorableItem>(), json::exception);
}

TEST(DomainJson, RestorableItemRoundTripsThroughFileUrls) {
    // The last byte, 0xff, is never valid UTF-8. Percent escapes keep the JSON text plain ASCII,
    // so dump() does not throw and the exact bytes come back.
    RestorableItem item{"/home/u/Bericht 100%#?.pdf", "/home/u/.local/share/Trash/files/\xe6\x8a\xa5\xe5\x91\x8a\xff"};
    json j = item;
    EXPECT_EQ(j.size(), 2u);
    EXPECT_EQ(j["originalURL"], "file:///home/u/Bericht%20100%25%23%3F.pdf");
    EXPECT_EQ(j["trashedURL"], "file:///home/u/.local/share/Trash/files/%E6%8A%A5%E5%91%8A%FF");
    EXPECT_EQ(json::parse(j.dump()).get<RestorableItem>(), item);
}

TEST(FileUrl, AcceptsLocalhostRejectsOtherForms) {
    EXPECT_EQ(pathFromFileUrlText("file://localhost/a/b"), std::filesystem::path("/a/b"));
    EXPECT_EQ(pathFromFileUrlText("FILE:///a"), std::filesystem::path("/a"));
    EXPECT_FALSE(pathFromFileUrlText("file://server/a"));
    EXPECT_FALSE(pathFromFileUrlText("http:///a"));
    // An escaped NUL is refused, since system calls would end the path there.
    EXPECT_FALSE(pathFromFileUrlText("file:///a%00b"));
    EXPECT_EQ(fileUrlText("/a:b/~c"), "file:///a:b/~c");
}

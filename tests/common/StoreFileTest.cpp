/*
 * Checks the two steps of loading a store file: readStoreFile reads it within a size limit and
 * reports a state, and splitStoreRecords cuts the text of one JSON array into its records. A
 * record that breaks a bound is marked with a refusal and the others stay usable, while text that
 * is not exactly one array yields nothing at all.
 */
#include "common/StoreFile.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

using namespace ovra;

namespace {

using Refusal = StoreRecord::Refusal;

// What the splitter made of a text: the records' texts with their refusals, or nothing.
std::optional<std::vector<std::pair<std::string, Refusal>>> split(std::string_view text, StoreBounds bounds) {
    const auto records = splitStoreRecords(text, bounds);
    if (!records) return std::nullopt;
    std::vector<std::pair<std::string, Refusal>> out;
    // The texts are copied into strings of their own, so the result can be compared after the
    // records are gone.
    for (const auto& r : *records) out.emplace_back(std::string(r.text), r.refusal);
    return out;
}

} // namespace

TEST(StoreFile, SplitsAnArrayIntoRecordsWithinTheBounds) {
    using Records = std::vector<std::pair<std::string, Refusal>>;
    // With its quotes "0123456789abc" takes 15 bytes, over the 12 allowed. Counting the outer
    // array, [[1]] nests 3 deep and passes, while [[[2]]] nests 4 deep.
    const StoreBounds bounds{.fileBytes = 1000, .recordBytes = 12, .depth = 3};
    // An empty array gives an empty list, which differs from nullopt. Commas, brackets and escaped
    // quotes inside a string must not end a record.
    const std::vector<std::pair<std::string, std::optional<Records>>> cases = {
        {"[]", Records{}},
        {" [ ] \n", Records{}},
        {R"([1, "a,]" , {"k":[2]}])",
         Records{{"1", Refusal::none}, {R"("a,]")", Refusal::none}, {R"({"k":[2]})", Refusal::none}}},
        {R"(["\"]", "\\"])", Records{{R"("\"]")", Refusal::none}, {R"("\\")", Refusal::none}}},
        // Too large or too deep: refused alone, the others stay.
        {R"([1,"0123456789abc",2])",
         Records{{"1", Refusal::none}, {R"("0123456789abc")", Refusal::tooLarge}, {"2", Refusal::none}}},
        {"[[[1]],[[[2]]]]", Records{{"[[1]]", Refusal::none}, {"[[[2]]]", Refusal::tooDeep}}},
        // Not one array.
        {"", std::nullopt},
        {"{}", std::nullopt},
        {"[1", std::nullopt},
        {"[1,]", std::nullopt},
        {"[,1]", std::nullopt},
        {"[1] 2", std::nullopt},
        {"[{]", std::nullopt},
        {R"(["open])", std::nullopt},
        {R"(["\)", std::nullopt},
        {"[1}", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(split(text, bounds), expected) << text;
}

// A nesting far beyond any stack is scanned without recursion and refused.
TEST(StoreFile, DeepNestingIsRefusedWithoutRecursion) {
    // The text has 2,000,004 bytes, well below both size bounds of 16,777,216, so depth is the
    // only reason left to refuse it. The 7 behind it shows that scanning goes on to the end of the
    // refused record.
    const std::string deep = "[" + std::string(1000000, '[') + std::string(1000000, ']') + ",7]";
    const auto records = split(deep, {.fileBytes = 1u << 24, .recordBytes = 1u << 24, .depth = 32});
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0].second, Refusal::tooDeep);
    EXPECT_EQ((*records)[1], std::make_pair(std::string("7"), Refusal::none));
}

TEST(StoreFile, ReadsOnlyRegularFilesWithinTheBound) {
    test::TempDir t;
    const auto small = t.write("small", "[1]");
    const auto large = t.write("large", "[1]");
    // One byte over the limit of 1000 used below.
    std::filesystem::resize_file(large, 1001);
    const auto folder = t.mkdir("folder");
    struct Case {
        std::filesystem::path file;
        StoreFile::State state;
        std::string text;
    };
    for (const auto& c : std::vector<Case>{{small, StoreFile::State::read, "[1]"},
                                           {large, StoreFile::State::tooLarge, ""},
                                           {folder, StoreFile::State::unreadable, ""},
                                           {t / "missing", StoreFile::State::missing, ""}}) {
        const auto read = readStoreFile(c.file, 1000);
        EXPECT_EQ(read.state, c.state) << c.file;
        EXPECT_EQ(read.text, c.text) << c.file;
    }
    // The size is reported even though the text was left empty, so a caller can say how large the
    // refused file is.
    EXPECT_EQ(readStoreFile(large, 1000).size, 1001);
}

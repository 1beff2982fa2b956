#include "common/AtomicFile.h"
#include "platform/files/PropertyList.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace ovra {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(OVRA_FIXTURES) / "plist";

void expectAgent(const PlistValue& v) {
    ASSERT_TRUE(v.dictionary());
    EXPECT_EQ(*v.find("Label")->string(), "com.example.agent");
    EXPECT_EQ(*v.find("Program")->string(), "/Users/Shared/.hidden/agent");
    const auto* args = v.find("ProgramArguments")->array();
    ASSERT_TRUE(args);
    ASSERT_EQ(args->size(), 3u);
    EXPECT_EQ(*(*args)[2].string(), "名字 ünï");
    EXPECT_TRUE(*v.find("RunAtLoad")->boolean());
    EXPECT_FALSE(*v.find("KeepAlive")->boolean());
    EXPECT_EQ(*v.find("StartInterval")->integer(), 3600);
    EXPECT_EQ(*v.find("Negative")->integer(), -42);
    EXPECT_EQ(*v.find("Big")->integer(), std::int64_t{1} << 40);
    EXPECT_DOUBLE_EQ(*v.find("Ratio")->real(), 0.5);
    const auto& created = std::get<PlistDate>(v.find("Created")->storage());
    EXPECT_DOUBLE_EQ(created.referenceSeconds, 1577934245.0 - 978307200.0);
    EXPECT_EQ(std::get<PlistData>(v.find("Blob")->storage()).bytes, std::string("\0\1\2binary", 9));
    const auto* inner = v.find("Nested")->find("Inner")->array();
    ASSERT_TRUE(inner);
    EXPECT_EQ(*(*inner)[1].find("deep")->integer(), 1);
    EXPECT_EQ(v.find("Missing"), nullptr);
}

TEST(PropertyList, ReadsXmlAndBinaryAlike) {
    for (const char* name : {"agent.xml.plist", "agent.binary.plist"}) {
        SCOPED_TRACE(name);
        const auto v = readPropertyListDictionary(kFixtures / name);
        ASSERT_TRUE(v);
        expectAgent(*v);
    }
    EXPECT_FALSE(readPropertyList(kFixtures / "missing.plist"));
}

std::string bplist(std::string objects, std::string offsets, int refSize, std::uint64_t count, std::uint64_t top) {
    std::string out = "bplist00" + objects;
    const std::uint64_t tableOffset = out.size();
    out += offsets;
    std::string trailer(6, '\0');
    trailer += char(1);
    trailer += char(refSize);
    for (std::uint64_t v : {count, top, tableOffset})
        for (int i = 7; i >= 0; --i) trailer += char((v >> (8 * i)) & 0xFF);
    return out + trailer;
}

TEST(PropertyList, RefusesHostileInput) {
    std::string deepXml = "<plist>";
    for (int i = 0; i < 100; ++i) deepXml += "<array>";
    for (int i = 0; i < 100; ++i) deepXml += "</array>";
    deepXml += "</plist>";
    // Object n is an array holding object n+1 twice: 2^40 values if expanded.
    std::string objects, offsets;
    for (int n = 0; n < 40; ++n) {
        offsets += char(8 + objects.size());
        objects += std::string{char(0xA2), char(n + 1), char(n + 1)};
    }
    offsets += char(8 + objects.size());
    objects += char(0x09);

    const std::string bad[] = {
        "",
        "bplist00",
        bplist(std::string{char(0xA1), char(0)}, std::string{char(8)}, 1, 1, 0),                // an array holding itself
        bplist(std::string{char(0xA1), char(5)}, std::string{char(8)}, 1, 1, 0),                // reference out of range
        bplist(std::string{char(0x5F), char(0x10), char(0x7F)}, std::string{char(8)}, 1, 1, 0), // string past the end
        bplist(std::string{char(0x09)}, std::string{char(200)}, 1, 1, 0),                       // offset outside the objects
        bplist(std::string{char(0x09)}, std::string{char(8)}, 1, 1000000, 0),                   // table larger than the file
        bplist(objects, offsets, 1, 41, 0),
        deepXml,
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>a</string><string>b</string></dict></plist>",
        "<plist><integer>12x</integer></plist>",
        "<plist><string>a</string><string>b</string></plist>",
        "<plist><data>!!!</data></plist>",
        "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><plist><string>&b;&b;&b;</string></plist>",
        "not a plist at all",
    };
    for (const auto& bytes : bad) EXPECT_FALSE(parsePropertyList(bytes)) << testing::PrintToString(bytes.substr(0, 60));

    const auto shared = parsePropertyList(
        bplist(std::string{char(0xA2), 1, 1, char(0xA2), 2, 2, char(0x09)}, std::string{char(8), char(11), char(14)}, 1, 3, 0));
    ASSERT_TRUE(shared); // a value referenced twice is fine
    EXPECT_TRUE(*(*(*shared->array())[1].array())[0].boolean());
    auto ok = parsePropertyList("<plist><string>a &amp; b</string></plist>");
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok->string(), "a & b");
    PlistLimits small;
    small.maxBytes = 100;
    EXPECT_FALSE(readPropertyList(kFixtures / "agent.xml.plist", small));
}

// The depth, the number of values and the longest text or data of a value.
struct Shape {
    int depth = 0;
    std::size_t values = 0;
    std::size_t longest = 0;
};

void measure(const PlistValue& v, int depth, Shape& shape) {
    shape.depth = std::max(shape.depth, depth);
    ++shape.values;
    if (const auto* text = v.string()) shape.longest = std::max(shape.longest, text->size());
    if (const auto* data = std::get_if<PlistData>(&v.storage())) shape.longest = std::max(shape.longest, data->bytes.size());
    if (const auto* array = v.array())
        for (const auto& item : *array) measure(item, depth + 1, shape);
    if (const auto* dictionary = v.dictionary())
        for (const auto& [key, item] : *dictionary) {
            shape.longest = std::max(shape.longest, key.size());
            measure(item, depth + 1, shape);
        }
}

// Random bytes and random damage to valid files: the reader refuses or answers, and what it
// answers stays within its limits and within the bytes it was given (a text longer than twice
// the input, the most UTF-16 can grow to as UTF-8, could only come from beyond them). Both
// answers occur, so the damage reaches the reader's work and not only its first check.
TEST(PropertyList, SurvivesRandomInput) {
    std::mt19937 rng(12345);
    std::vector<std::string> seeds;
    for (const char* name : {"agent.xml.plist", "agent.binary.plist"}) seeds.push_back(*readFile(kFixtures / name));
    PlistLimits limits;
    limits.maxDepth = 3;
    limits.maxObjects = 24;
    int accepted = 0, refused = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string bytes;
        if (round % 4 == 0) {
            bytes.resize(rng() % 512);
            for (auto& c : bytes) c = static_cast<char>(rng());
            if (round % 8 == 0) bytes.insert(0, "bplist00");
        } else {
            bytes = seeds[round % 2];
            const int edits = 1 + rng() % 8;
            for (int e = 0; e < edits; ++e) bytes[rng() % bytes.size()] = static_cast<char>(rng());
            if (round % 3 == 0) bytes.resize(rng() % bytes.size());
        }
        for (const PlistLimits& within : {PlistLimits{}, limits}) {
            const auto value = parsePropertyList(bytes, within);
            if (!value) {
                ++refused;
                continue;
            }
            ++accepted;
            Shape shape;
            measure(*value, 0, shape); // the top value is at depth 0, as the reader counts
            EXPECT_LE(shape.depth, within.maxDepth) << round;
            EXPECT_LE(shape.values, within.maxObjects) << round;
            EXPECT_LE(shape.longest, 2 * bytes.size()) << round;
        }
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace ovra

namespace ovra {
namespace {

// An array of `n` references to one string of `length` bytes, with two-byte offsets and refs.
std::string sharedStringList(std::size_t n, std::size_t length) {
    auto be16 = [](std::size_t v) { return std::string{char((v >> 8) & 0xFF), char(v & 0xFF)}; };
    std::string objects = std::string{char(0xAF), char(0x11)} + be16(n);
    for (std::size_t i = 0; i < n; ++i) objects += be16(1);
    const std::size_t stringAt = 8 + objects.size();
    objects += std::string{char(0x5F), char(0x11)} + be16(length) + std::string(length, 'A');
    std::string out = "bplist00" + objects;
    const std::uint64_t tableOffset = out.size();
    out += be16(8) + be16(stringAt);
    std::string trailer(6, '\0');
    trailer += char(2);
    trailer += char(2);
    for (std::uint64_t v : {std::uint64_t{2}, std::uint64_t{0}, tableOffset})
        for (int i = 7; i >= 0; --i) trailer += char((v >> (8 * i)) & 0xFF);
    return out + trailer;
}

// A small file that names one large string thousands of times would decode to far more than
// it holds: what is produced is bounded by the file's size.
TEST(PropertyList, DecodedSizeIsBoundedByTheFileSize) {
    const std::string amplified = sharedStringList(3000, 4000);
    ASSERT_LT(amplified.size(), 11000u);
    EXPECT_FALSE(parsePropertyList(amplified));
    const auto modest = parsePropertyList(sharedStringList(3, 4000));
    ASSERT_TRUE(modest);
    ASSERT_EQ(modest->array()->size(), 3u);
    EXPECT_EQ((*modest->array())[2].string()->size(), 4000u);
}

} // namespace
} // namespace ovra

/*
 * Checks the reader of simple key=value files, which returns a map of the pairs, or nothing when
 * the file is missing or larger than the given limit.
 */
#include "common/KeyValueFile.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

using namespace ovra;

TEST(KeyValueFile, ReadsPairsSkippingCommentsAndLinesWithoutEquals) {
    test::TempDir dir;
    // Only the first equals sign splits a line, so the URL keeps its "?a=b", and the blanks around
    // key and value are dropped.
    const auto file = dir.write("a.conf", "# comment = not a pair\n"
                                          "  URL =  https://example.invalid/feed?a=b  \n"
                                          "no pair here\n"
                                          "\n"
                                          "Empty=\n"
                                          "URL=https://example.invalid/later");
    const auto pairs = readKeyValueFile(file, 1024);
    ASSERT_TRUE(pairs);
    EXPECT_EQ(pairs->size(), 2u);
    EXPECT_EQ(pairs->at("URL"), "https://example.invalid/later"); // a later line wins
    EXPECT_EQ(pairs->at("Empty"), "");
}

TEST(KeyValueFile, MissingOrOversizedFileReadsAsNothing) {
    test::TempDir dir;
    EXPECT_FALSE(readKeyValueFile(dir.path() / "missing.conf", 1024));
    // Read as a comment this text would give an empty map, so a false result shows the file was
    // refused, not cut at 1024 bytes.
    const auto big = dir.write("big.conf", std::string(2048, '#'));
    EXPECT_FALSE(readKeyValueFile(big, 1024));
}

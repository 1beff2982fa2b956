#include "infrastructure/scanning/Sha256Lanes.h"
#include "infrastructure/scanning/SideBySideReading.h"
#include "infrastructure/scanning/ZeroDigests.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace ovra {
namespace {

using Digests = std::vector<std::optional<Sha256::Digest>>;

Sha256::Digest digestOf(const std::string& content) {
    Sha256 sha;
    sha.update(content.data(), content.size());
    return sha.digest();
}

// A unit settled with its leads hashed while they are read, or gathered and hashed afterwards
// in lanes, either way of the lanes; the digests each file gets.
enum class Hashing { whileReading, vectorLanes, libraryLanes };

Digests settle(const test::TempDir& dir, const std::vector<const std::string*>& contents, Hashing hashing) {
    constexpr std::size_t piece = 4096; // several pieces a file, some ending on a piece's edge
    std::vector<char> buffer(2 * piece);
    const std::int64_t size = static_cast<std::int64_t>(contents.front()->size());
    std::vector<SideBySide> files;
    std::vector<FileProbe> probes(contents.size());
    std::vector<const FileProbe*> probed;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        ReadOnlyFile file(dir.path() / ("f" + std::to_string(i)));
        probes[i] = {.device = file.device(), .inode = file.inode(), .allocated = file.allocatedSize(), .ok = true};
        files.push_back({std::move(file), i, SideBySide::reading});
    }
    for (const FileProbe& p : probes) probed.push_back(&p);
    ZeroDigests zeros;
    Digests out(contents.size());
    std::vector<Lead> leads;
    settleUnit(files, probed, size, {buffer.data(), piece}, {buffer.data() + piece, piece}, {}, zeros, out, 0, leads,
               hashing == Hashing::whileReading);
    if (hashing == Hashing::whileReading) {
        EXPECT_TRUE(leads.empty());
        return out;
    }
    Sha256Lanes lanes(hashing == Hashing::vectorLanes ? Sha256Lanes::Way::vectors : Sha256Lanes::Way::library);
    hashLeads(leads, lanes, buffer, {});
    for (const Lead& lead : leads)
        for (std::size_t i = 0; i < out.size(); ++i)
            if ((lead.members >> i) & 1) out[i] = lead.digest;
    return out;
}

// Files of one size read side by side: every file equal to another gets the digest of its
// content, a file equal to none gets none, whether the leads are hashed while read or gathered
// and hashed afterwards; the lead first or not, differing early, late or in the last byte.
TEST(SideBySideReading, EqualFilesGetTheDigestOfTheirContentHashedWhileReadOrAfterwards) {
    for (const std::size_t length :
         {std::size_t{1}, std::size_t{4095}, std::size_t{4096}, std::size_t{4097}, std::size_t{20000}}) {
        std::string a(length, '\0');
        for (std::size_t i = 0; i < length; ++i) a[i] = static_cast<char>((i * 131 + length) % 251);
        std::string b = a, c = a, d = a;
        b[length / 2] ^= 1;
        c[0] ^= 2;
        d.back() ^= 4;
        const std::vector<std::vector<const std::string*>> cases = {
            {&a, &a},         {&a, &b},         {&b, &a, &a},         {&a, &b, &a, &b},     {&a, &b, &c, &d},
            {&d, &a, &d, &a}, {&c, &a, &a, &c}, {&a, &a, &a, &a, &a}, {&b, &c, &d, &a, &d},
        };
        for (const auto& contents : cases) {
            test::TempDir dir;
            std::map<const std::string*, int> copies;
            for (std::size_t i = 0; i < contents.size(); ++i) {
                dir.write("f" + std::to_string(i), *contents[i]);
                ++copies[contents[i]];
            }
            for (const Hashing hashing : {Hashing::whileReading, Hashing::vectorLanes, Hashing::libraryLanes}) {
                const Digests got = settle(dir, contents, hashing);
                for (std::size_t i = 0; i < contents.size(); ++i) {
                    const auto want = copies[contents[i]] >= 2 ? std::optional(digestOf(*contents[i])) : std::nullopt;
                    EXPECT_EQ(got[i], want) << "length " << length << ", file " << i << " of " << contents.size() << ", way "
                                            << static_cast<int>(hashing);
                }
            }
        }
    }
}

} // namespace
} // namespace ovra

/*
 * Exercises the signed update path of the definitions library, from endpoint and key settings to
 * the cached file. Tests build a library as JSON, sign it into an envelope and let a fake fetcher,
 * a loopback server or a local file deliver it. A refresh then either yields the new library and
 * caches the envelope, or yields an error and leaves the cache as it was. Bundled version 7 is the
 * starting point, so a payload needs a higher version to be accepted. Errors are compared by their
 * localized text, which ties the expectations to the language set before each test.
 */
#include "LoopbackHttpServer.h"
#include "TestSigningKey.h"
#include "common/AtomicFile.h"
#include "design/locale/OLocale.h"
#include "infrastructure/updates/DefinitionsUpdateEnvelope.h"
#include "infrastructure/updates/DefinitionsUpdateService.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>

namespace ovra {
namespace {

using SigningKey = test::TestSigningKey;

// Only a null argument selects the sample definition. An explicit empty array is not null and
// passes through unchanged, which the "empty" refusal case depends on.
std::string libraryJson(std::int64_t version, nlohmann::json definitions = nullptr) {
    if (definitions.is_null())
        definitions = nlohmann::json::array(
            {{{"id", "caches"}, {"category", "system"}, {"title", "缓存"}, {"description", "d"}, {"paths", {"~/.cache/x"}}}});
    return nlohmann::json{{"version", version}, {"definitions", definitions}, {"threatSignatures", {"evil"}}}.dump();
}

// The signature is made over the raw payload bytes, not over their Base64 text or the key ID.
// Signer and key ID are separate arguments so that a test can pair an ID with the wrong key.
std::string envelope(const SigningKey& key, const std::string& keyID, const std::string& payload) {
    return DefinitionsUpdateEnvelope{keyID, encodeBase64(payload), encodeBase64(key.sign(payload))}.encode();
}

// Gives the same answer whatever the address; the call count lets a test prove that an endpoint
// was refused, or read from disk, without a fetch.
class FakeFetcher : public HttpFetcher {
public:
    HttpFetchResult answer;
    int calls = 0;
    HttpFetchResult get(const std::string&) override {
        ++calls;
        return answer;
    }
};

// Everything one service needs, with its own cache folder, key and fetcher. Services made from the
// same object share that cache folder, so one of them can read what another has stored.
struct Rig {
    test::TempDir dir;
    SigningKey key;
    std::shared_ptr<FakeFetcher> fetcher = std::make_shared<FakeFetcher>();
    DefinitionsLibrary bundled = [] {
        DefinitionsLibrary b;
        b.version = 7;
        return b;
    }();

    // Leaving out keys trusts this object's own key as "k1". An empty TrustedKeys is different: it
    // is a given value and means that no key is trusted.
    DefinitionsUpdateService make(std::optional<std::string> endpoint = "https://example.invalid/defs.json",
                                  std::optional<DefinitionsUpdateService::TrustedKeys> keys = std::nullopt) {
        return DefinitionsUpdateService(bundled, endpoint,
                                        keys.value_or(DefinitionsUpdateService::TrustedKeys{{"k1", key.publicKey()}}),
                                        dir / "cache", fetcher);
    }
    void serve(const std::string& body, int status = 200) { fetcher->answer = {true, status, body, {}}; }
};

// Folds success and failure into one string, so a single comparison reports either the version or
// the error text.
std::string describe(const DefinitionsUpdateResult& r) {
    if (const auto* e = std::get_if<DefinitionsUpdateError>(&r)) return e->localizedDescription();
    return "library " + std::to_string(std::get<DefinitionsLibrary>(r).version);
}

class DefinitionsUpdateServiceTest : public ::testing::Test {
protected:
    // Runs before every test because the expected messages are the Chinese ones.
    void SetUp() override { OLocale::setCurrent(OLang(OLang::zhHans)); }
};

TEST_F(DefinitionsUpdateServiceTest, RefreshAcceptsANewerSignedLibraryAndCachesTheBytes) {
    Rig s;
    auto service = s.make();
    // Nothing is cached yet, so the bundled library is in use.
    EXPECT_EQ(service.currentLibrary().version, 7);
    const auto body = envelope(s.key, "k1", libraryJson(8));
    s.serve(body);
    EXPECT_EQ(describe(service.refresh()), "library 8");
    // The envelope is stored exactly as received, signature included, so the cached copy can be
    // verified again whenever it is loaded.
    EXPECT_EQ(readFile(service.cacheURL()), body);
    EXPECT_EQ(service.currentLibrary().threatSignatures, std::vector<std::string>{"evil"});
    // The first two values are the version in use and the cached version, both now 8.
    EXPECT_EQ(service.status(), (DefinitionsUpdateStatus{8, 8, true, true, s.dir / "cache/definitions.signed.json"}));

    // Same version again: stale, cache unchanged.
    s.serve(envelope(s.key, "k1", libraryJson(8)));
    // The comparison is now against the cached 8, not the bundled 7, and an equal version does not
    // count as newer.
    EXPECT_EQ(describe(service.refresh()), "远端规则库版本 8 不高于当前版本 8");
    EXPECT_EQ(readFile(service.cacheURL()), body);

    // The key is withdrawn: the cache no longer counts.
    auto withdrawn = s.make("https://example.invalid/x", DefinitionsUpdateService::TrustedKeys{});
    // With an empty key list the cached 8 cannot be verified, so the version in use falls back to
    // 7 and no cached version is reported, although the file is still there.
    EXPECT_EQ(withdrawn.status(), (DefinitionsUpdateStatus{7, std::nullopt, true, false, withdrawn.cacheURL()}));
}

// Each case must produce its exact message, which also pins the order of the checks. Version 0 is
// reported as invalid content although it is below 7 as well, so the content is validated before
// versions are compared.
TEST_F(DefinitionsUpdateServiceTest, RefusalsLeaveTheCacheAlone) {
    // Signs for the two key cases. Under "k2" the ID itself is unknown; under "k1" the ID is
    // trusted but the signature does not match that key, hence the different messages. The cases
    // capture it by reference, so it must outlive the table.
    const SigningKey stranger;
    struct Case {
        const char* name;
        // Receives the object at run time because the signing key belongs to it and each case gets
        // a new one.
        std::function<void(Rig&)> arrange;
        std::string expected;
    };
    const Case cases[] = {
        {"404", [](Rig& s) { s.serve("missing", 404); }, "bad server response"},
        {"transport",
         [](Rig& s) {
             // The fetcher's own error text must reach the caller unchanged.
             s.fetcher->answer = {false, 0, {}, "Connection refused"};
         },
         "Connection refused"},
        {"older", [](Rig& s) { s.serve(envelope(s.key, "k1", libraryJson(6))); }, "远端规则库版本 6 不高于当前版本 7"},
        {"altered",
         [](Rig& s) {
             // Starts from a valid envelope and swaps only the payload, keeping the signature made
             // for version 9. The higher version 99 must not matter, as the signature is checked
             // first.
             auto e = *DefinitionsUpdateEnvelope::decode(envelope(s.key, "k1", libraryJson(9)));
             e.payloadBase64 = encodeBase64(libraryJson(99));
             s.serve(e.encode());
         },
         "规则库签名校验失败"},
        {"untrusted", [&stranger](Rig& s) { s.serve(envelope(stranger, "k2", libraryJson(9))); }, "规则库签名密钥不受信任：k2"},
        {"wrong key for id", [&stranger](Rig& s) { s.serve(envelope(stranger, "k1", libraryJson(9))); }, "规则库签名校验失败"},
        {"version 0", [](Rig& s) { s.serve(envelope(s.key, "k1", libraryJson(0))); }, "规则库内容无效：version 必须大于 0"},
        {"empty", [](Rig& s) { s.serve(envelope(s.key, "k1", libraryJson(9, nlohmann::json::array()))); },
         "规则库内容无效：definitions 不能为空"},
        {"duplicate ids",
         [](Rig& s) {
             // The definition is valid by itself and version 9 is new enough, so the repeated id
             // is the only reason to refuse.
             const nlohmann::json d = {
                 {"id", "dup"}, {"category", "c"}, {"title", "t"}, {"description", "d"}, {"paths", {"~/a"}}};
             s.serve(envelope(s.key, "k1", libraryJson(9, nlohmann::json::array({d, d}))));
         },
         "规则库内容无效：重复定义 id：dup"},
        {"no paths",
         [](Rig& s) {
             const nlohmann::json d = {
                 {"id", "np"}, {"category", "c"}, {"title", "t"}, {"description", "d"}, {"paths", nlohmann::json::array()}};
             s.serve(envelope(s.key, "k1", libraryJson(9, nlohmann::json::array({d}))));
         },
         "规则库内容无效：np 缺少 paths"},
        {"blank id",
         [](Rig& s) {
             // Whitespace alone counts as an empty id.
             const nlohmann::json d = {
                 {"id", " \n"}, {"category", "c"}, {"title", "t"}, {"description", "d"}, {"paths", {"~/a"}}};
             s.serve(envelope(s.key, "k1", libraryJson(9, nlohmann::json::array({d}))));
         },
         "规则库内容无效：定义 id 不能为空"},
        {"not an envelope", [](Rig& s) { s.serve("{\"keyID\": 1}"); }, "规则库更新包格式无效"},
        {"bad base64",
         [](Rig& s) {
             // The space makes the payload invalid Base64, while "AAAA" decodes, so the payload
             // field is what fails.
             s.serve(DefinitionsUpdateEnvelope{"k1", "a b=", "AAAA"}.encode());
         },
         "规则库更新包格式无效"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig s;
        auto service = s.make();
        // The marker is not a readable envelope, so the version in use stays 7, as the "older"
        // message expects, and any write during the refusal would show.
        ASSERT_TRUE(writeFileAtomically(service.cacheURL(), "keep"));
        c.arrange(s);
        const auto r = service.refresh();
        EXPECT_EQ(describe(r), c.expected);
        EXPECT_EQ(readFile(service.cacheURL()), std::optional<std::string>("keep"));
    }
}

TEST_F(DefinitionsUpdateServiceTest, EndpointRules) {
    Rig s;
    EXPECT_EQ(describe(s.make(std::nullopt).refresh()), "未配置规则库更新地址");
    EXPECT_FALSE(s.make(std::nullopt).status().endpointConfigured);

    // Plain http is refused before any connection is made.
    test::LoopbackHttpServer server;
    // The served library would be accepted if it were fetched, so only the scheme can cause the
    // refusal.
    server.answer(200, QByteArray::fromStdString(envelope(s.key, "k1", libraryJson(9))));
    EXPECT_EQ(describe(s.make(server.url()).refresh()), "规则库更新地址必须使用 HTTPS");
    // Lets a pending connection reach the server before the request count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests(), 0);
    EXPECT_EQ(s.fetcher->calls, 0);

    s.serve(envelope(s.key, "k1", libraryJson(9)));
    // The scheme is matched without regard to case.
    EXPECT_EQ(describe(s.make("HTTPS://example.invalid/d").refresh()), "library 9");

    // A fresh object starts with a fetch count of zero; the one above has already fetched once.
    Rig local;
    const auto file = local.dir.write("update.json", envelope(local.key, "k1", libraryJson(10)));
    // A file address is read straight from disk without the fetcher, but it still carries a signed
    // envelope.
    EXPECT_EQ(describe(local.make("file://" + file.string()).refresh()), "library 10");
    EXPECT_EQ(local.fetcher->calls, 0);
}

TEST_F(DefinitionsUpdateServiceTest, TrustedKeyListParsing) {
    // Whitespace is trimmed around the whole list, not around each entry: "good" loses its leading
    // spaces, while " spaced" keeps its own. Empty entries, undecodable keys, an empty key and an
    // empty id are dropped, leaving two.
    const auto keys = DefinitionsUpdateService::parsePublicKeys(std::string("  good:") + encodeBase64(std::string(32, 'k')) +
                                                                ",,bad:%%%, spaced:" + encodeBase64("x") + ",noKey:,:noId\n");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys.at("good"), std::string(32, 'k'));
    EXPECT_TRUE(keys.count(" spaced"));
    EXPECT_TRUE(DefinitionsUpdateService::parsePublicKeys(std::nullopt).empty());
    EXPECT_TRUE(DefinitionsUpdateService::parsePublicKeys(std::string("  \n")).empty());

    Rig s;
    s.serve(envelope(s.key, "spaced", libraryJson(9)));
    // Key IDs must match exactly, so the stored " spaced" does not vouch for "spaced".
    auto service = s.make("https://example.invalid/d", DefinitionsUpdateService::TrustedKeys{{" spaced", s.key.publicKey()}});
    EXPECT_EQ(describe(service.refresh()), "规则库签名密钥不受信任：spaced");

    test::TempDir dir;
    // Covers a comment line and an equals sign with and without spaces around it.
    const auto conf = dir.write("definitions.conf", "# deployment\nOvraDefinitionsURL = https://defs.example/x.json\n"
                                                    "OvraDefinitionsPublicKeys=a:" +
                                                        encodeBase64(std::string(32, 'a')) + "\n");
    const auto config = DefinitionsUpdateService::configuration(conf);
    EXPECT_EQ(config.endpoint, std::optional<std::string>("https://defs.example/x.json"));
    EXPECT_EQ(DefinitionsUpdateService::parsePublicKeys(config.publicKeys).size(), 1u);
}

TEST_F(DefinitionsUpdateServiceTest, UnknownEnvelopeMembersAreIgnoredAndBase64IsStrict) {
    Rig s;
    auto doc = nlohmann::json::parse(envelope(s.key, "k1", libraryJson(9)));
    // The extra member lies outside the signed payload, so the signature still holds.
    doc["comment"] = "extra";
    EXPECT_EQ(describe(s.make().decodeVerifiedLibrary(doc.dump())), "library 9");
    EXPECT_EQ(decodeStrictBase64("aGVsbG8="), std::optional<std::string>("hello"));
    // "QQ==" holds the bits 010000 010000: the first eight make 'A' and the four left over must be
    // zero. In "QR==" they are 0001, which is why it is refused below.
    EXPECT_EQ(decodeStrictBase64("QQ=="), std::optional<std::string>("A"));
    EXPECT_EQ(decodeStrictBase64(""), std::optional<std::string>(""));
    // Non-canonical: bits set under the padding ("aGVsbG9=" and "QR==" also decode to "hello"
    // and "A" in lenient decoders).
    for (const char* bad : {"aGVsbG8", "aGV sbG8=", "aGVs\nbG8=", "a=GV", "aGVsbG8==", "aGVsbG9=", "QR==", "QX==", "Q/=="})
        EXPECT_FALSE(decodeStrictBase64(bad)) << bad;
}

// Random bytes and damaged envelopes never crash the decoder.
TEST_F(DefinitionsUpdateServiceTest, SurvivesRandomEnvelopes) {
    Rig s;
    auto service = s.make();
    const auto seed = envelope(s.key, "k1", libraryJson(9));
    // The undamaged seed must decode, otherwise std::get throws and the test fails before the
    // loop.
    const auto original = std::get<DefinitionsLibrary>(service.decodeVerifiedLibrary(seed));
    // The constant seed repeats the same sequence on every run, so a failing round can be
    // reproduced.
    std::mt19937 rng(777);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = seed;
        if (round % 3 == 0) {
            // Every third round uses 0 to 299 purely random bytes, so empty input can occur.
            bytes.resize(rng() % 300);
            for (auto& c : bytes) c = static_cast<char>(rng());
        } else {
            // The limit is drawn anew on each pass, giving between one and six overwrites. A byte
            // may be replaced by its own value, so an intact envelope can also come through.
            for (int e = 0; e < 1 + static_cast<int>(rng() % 6); ++e) bytes[rng() % bytes.size()] = static_cast<char>(rng());
        }
        const auto r = service.decodeVerifiedLibrary(bytes);
        // Only the signed content itself may come through (a change in unused padding bits
        // decodes to the same bytes).
        if (const auto* library = std::get_if<DefinitionsLibrary>(&r)) {
            EXPECT_EQ(*library, original);
        }
    }
}

} // namespace
} // namespace ovra

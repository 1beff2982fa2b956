#pragma once
// "--selftest": runs each engine and service once against the user's real machine and home,
// reporting on `err`. Scanners only read; what the test writes (a scratch file sent to the
// Trash and back, a thumbnail cache to clear) lives in a temporary folder that is removed
// afterwards. A check that fails is printed as a failure and fails the run.
#include "domain/CleaningPlan.h"
#include "domain/CleaningReport.h"
#include "domain/UndoResult.h"

#include <filesystem>
#include <functional>
#include <ostream>

namespace ovra {

class OvraEnvironment;

struct SelfTest {
    // What the round trip needs of a cleaning engine.
    struct Cleaner {
        std::function<CleaningReport(const CleaningPlan&)> execute;
        std::function<UndoResult(const CleaningReport&)> undo;
    };
    static Cleaner cleanerOf(const OvraEnvironment& env);

    // A temporary folder "OvraSelfTest-<uuid>" in the XDG cache folder of `home` (the home's
    // own file system), made with any missing parents; removed with those parents when the
    // object goes. An empty path when it could not be made.
    class ScratchFolder {
    public:
        explicit ScratchFolder(const std::filesystem::path& home);
        ~ScratchFolder();
        ScratchFolder(const ScratchFolder&) = delete;
        ScratchFolder& operator=(const ScratchFolder&) = delete;
        const std::filesystem::path& path() const { return path_; }

    private:
        std::filesystem::path path_, created_;
    };

    // The whole report; true when every check passed.
    static bool run(const OvraEnvironment& env, std::ostream& err);
    static bool run(const OvraEnvironment& env, const Cleaner& cleaner, std::ostream& err);

    // A scratch folder of `home` holding "junk.dat" (64 KiB of 0xAB): cleaned to the Trash,
    // put back by undo, then removed. True exactly when one item was removed, the file was
    // gone, one was restored, the file was back and nothing failed.
    static bool cleaningRoundTrip(const Cleaner& cleaner, const std::filesystem::path& home);
    // The thumbnail task run for a scratch home whose thumbnail cache holds one picture: true
    // when the picture is gone and the cache folder stays.
    static bool thumbnailRoundTrip(const std::filesystem::path& home);

    // "  <title padded to 22> <ms right-aligned in 6>ms  <detail>"; padding counts UTF-16 units.
    static std::string checkLine(const std::string& title, std::int64_t ms, const std::string& detail);
};

} // namespace ovra

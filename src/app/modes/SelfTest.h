#pragma once
// "--selftest": runs each engine and service once against the user's real machine and home,
// reporting on `err`. Only the cleaning round trip (a scratch file to the Trash through the
// cleaning engine and back by undo) decides the result.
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

    // The whole report; true when the round trip passed.
    static bool run(const OvraEnvironment& env, std::ostream& err);
    static bool run(const OvraEnvironment& env, const Cleaner& cleaner, std::ostream& err);

    // A scratch folder "Library/Caches/OvraSelfTest-<uuid>" below `home` holding "junk.dat"
    // (64 KiB of 0xAB): cleaned to the Trash, put back by undo, then removed. True exactly
    // when one item was removed, the file was gone, one was restored, the file was back and
    // nothing failed.
    static bool cleaningRoundTrip(const Cleaner& cleaner, const std::filesystem::path& home);

    // "  <title padded to 22> <ms right-aligned in 6>ms  <detail>"; padding counts UTF-16 units.
    static std::string checkLine(const std::string& title, std::int64_t ms, const std::string& detail);
};

} // namespace ovra

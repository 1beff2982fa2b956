// Runs the system-junk and privacy scanners on the real home folder, wired exactly as the app
// wires them, prints what they offer, then asks the safety engine about every offered item the
// way the cleaning engine does at clean time. Reads only: nothing is removed.
// Exits 1 when the engine would refuse an offered item, 2 when a scan fails.
#include "common/Format.h"
#include "domain/ByteCount.h"
#include "domain/FileSystemService.h"
#include "domain/ModuleID.h"
#include "domain/SafetyEngine.h"
#include "domain/ScannerModule.h"
#include "infrastructure/OvraEnvironment.h"

#include <QCoreApplication>

#include <iostream>

using namespace ovra;

namespace {

const char* levelName(SafetyLevel level) {
    switch (level) {
    case SafetyLevel::safe: return "safe";
    case SafetyLevel::caution: return "caution";
    case SafetyLevel::risky: return "risky";
    }
    return "";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool verbose = argc > 1 && std::string(argv[1]) == "-v";
    const auto env = OvraEnvironment::live();
    std::cout << "home " << env->home().native() << "\n";

    int refused = 0;
    int offered = 0;
    for (const auto* id : {&ModuleID::systemJunk, &ModuleID::privacy}) {
        const auto scanner = env->scanner(*id);
        const auto result = scanner->scan({}, {});
        if (!result) {
            std::cout << "scan failed: " << result.error().localizedDescription << "\n";
            return 2;
        }
        std::int64_t moduleBytes = 0;
        for (const auto& g : result.value().groups) moduleBytes += g.totalSize();
        std::cout << "\n## " << scanner->metadata().title << ": "
                  << formatInt(static_cast<std::int64_t>(result.value().groups.size())) << " groups, "
                  << formattedBytes(moduleBytes) << "\n";
        for (const auto& g : result.value().groups) {
            std::cout << cformat("- %@ (%@, %@): %@ items, %@",
                                 {g.title, g.id, std::string(levelName(g.safety)),
                                  formatInt(static_cast<std::int64_t>(g.items.size())), formattedBytes(g.totalSize())})
                      << "\n";
            for (const auto& item : g.items) {
                ++offered;
                // The clean-time judgement: modules clean into the Trash; what already lies in
                // a Trash folder goes for good.
                DeleteIntent intent = DeleteIntent::trash;
                if (!item.requiresHelper && env->fs()->isInTrash(item.url)) intent = DeleteIntent::permanent;
                const auto verdict = env->safety()->verify(item.url, intent);
                if (!verdict.isAllowed()) {
                    ++refused;
                    std::cout << "    REFUSED " << item.url.native() << ": " << verdict.reason() << "\n";
                } else if (verbose) {
                    std::cout << "    " << item.url.native() << " · " << formattedBytes(item.size)
                              << (item.isSelected ? " · selected" : "") << (item.note ? " · " + *item.note : "") << "\n";
                }
            }
        }
    }
    std::cout << "\n" << formatInt(offered) << " items offered, " << formatInt(refused) << " refused by the safety engine\n";
    return refused == 0 ? 0 : 1;
}

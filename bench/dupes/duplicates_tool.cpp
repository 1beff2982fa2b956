// The Ovra side of bench/compare_dupes.py for duplicates: runs the duplicates scanner over one
// folder, wired as the app wires it (the local file-system service and the default safety
// engine) but with every size admitted and no cap on the sets, and prints the sets the way
// jdupes does: one path a line, a blank line after each set. A program of its own, without the
// picture code, so that its peak memory is the scan's rather than the loaded libraries'.
//
//   duplicates_tool <folder>
#include "common/Paths.h"
#include "domain/DefaultSafetyEngine.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/scanning/DuplicatesScanner.h"

#include <cstdio>

using namespace ovra;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: duplicates_tool <folder>\n", stderr);
        return 2;
    }
    DuplicatesScanner scanner(std::make_shared<LocalFileSystemService>(), std::make_shared<DefaultSafetyEngine>(homeFolder()),
                              argv[1], {.minSizeBytes = 1, .maxGroups = 1'000'000'000});
    const ScanResult result = scanner.scan({});
    for (const auto& g : result.groups) {
        for (const auto& item : g.items) {
            std::fwrite(item.url.c_str(), 1, item.url.native().size(), stdout);
            std::fputc('\n', stdout);
        }
        std::fputc('\n', stdout);
    }
    return 0;
}

/*
 * Runs a disk benchmark or a scan to its end and turns the outcome into text and an exit status.
 * makeDiskBenchmark() builds the service, with limits from the environment where given, and
 * runDiskBench() runs the service it is handed. runDeepScan() times the scan and keeps its last
 * progress message, and deepScanReport() formats both with the result.
 */
#include "app/modes/HeadlessModes.h"

#include "app/AtomicMessage.h"
#include "common/Format.h"
#include "domain/ByteCount.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <thread>

namespace ovra {

namespace {

// Gives nothing for text that is not a number, for infinity or NaN and for negative values, so the
// limits never receive one of these.
std::optional<double> parseNumber(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok); // QString::toDouble is locale-independent
    if (!ok || !std::isfinite(v) || v < 0) return std::nullopt;
    return v;
}

// Entries without exactly one "=", with a bad number or with an unknown key are skipped, and the
// rest still apply. "maxBytes=1000000, maxSeconds=x" sets maxBytes and leaves maxSeconds as it
// was. When a key comes twice, the later entry wins.
void applyLimits(const QString& settings, DiskBenchmarkLimits& limits) {
    for (const auto& entry : settings.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto kv = entry.split(QLatin1Char('='));
        if (kv.size() != 2) continue;
        const auto v = parseNumber(kv[1].trimmed());
        if (!v) continue;
        const auto key = kv[0].trimmed();
        // Capped before the cast because converting a double beyond the range of int64 (about
        // 9.22e18) is undefined. The fraction is dropped, so 0.5 becomes 0; chunkBytes is then
        // raised to at least 1.
        const auto bytes = static_cast<std::int64_t>(std::min(*v, 9.0e18));
        if (key == QLatin1String("chunkBytes"))
            limits.chunkBytes = std::max<std::int64_t>(1, bytes);
        else if (key == QLatin1String("maxBytes"))
            limits.maxBytes = bytes;
        else if (key == QLatin1String("maxSeconds"))
            limits.maxSeconds = *v;
        else if (key == QLatin1String("safetyMargin"))
            limits.safetyMargin = bytes;
        else if (key == QLatin1String("minimumBudget"))
            limits.minimumBudget = bytes;
        else if (key == QLatin1String("minimumPhaseSeconds"))
            limits.minimumPhaseSeconds = *v;
    }
}

} // namespace

// 123.9 gives 123 and -0.7 gives 0. Values from 9.0e18 up, or from -9.0e18 down, are pinned there
// so that the cast stays in range.
std::string HeadlessModes::wholeRate(double mbps) {
    if (!std::isfinite(mbps)) return "0";
    const double t = std::trunc(mbps);
    if (t >= 9.0e18) return formatInt(9'000'000'000'000'000'000LL);
    if (t <= -9.0e18) return formatInt(-9'000'000'000'000'000'000LL);
    return formatInt(static_cast<std::int64_t>(t));
}

std::unique_ptr<DiskBenchmarkService> HeadlessModes::makeDiskBenchmark() {
    const char* limitText = std::getenv("OVRA_DISKBENCH_LIMITS");
    if (!limitText || !*limitText) return std::make_unique<DiskBenchmarkService>();
    auto options = DiskBenchmarkService::defaultOptions();
    // Starts from the default options, so a limit the text doesn't name keeps its default.
    applyLimits(QString::fromUtf8(limitText), options.limits);
    return std::make_unique<DiskBenchmarkService>(std::move(options));
}

int HeadlessModes::runDiskBench(DiskBenchmarkService& service, std::ostream& out, std::ostream& err) {
    const auto result = service.run(
        "selftest", [] { return false; },
        [&err](const DiskBenchmarkPhase& phase) {
            if (phase.kind == DiskBenchmarkPhase::Kind::writing)
                err << "w " << wholeRate(phase.currentMBps) << " MB/s\n" << std::flush;
            else if (phase.kind == DiskBenchmarkPhase::Kind::reading)
                err << "r " << wholeRate(phase.currentMBps) << " MB/s\n" << std::flush;
        });
    if (!result) {
        out << "failed\n" << std::flush;
        return 1;
    }
    out << "done read=" << wholeRate(result->readMBps) << " write=" << wholeRate(result->writeMBps) << " MB/s\n" << std::flush;
    return 0;
}

std::string HeadlessModes::deepScanReport(double seconds, const std::string& lastMessage, const ScanResult& result) {
    std::string text = cformat("deepscan done in %.1fs · %@", {seconds, lastMessage}) + "\n";
    for (const auto& group : result.groups) {
        text += "== " + group.title + ": " + formatInt(static_cast<std::int64_t>(group.items.size())) + " 项 · " +
                formattedBytes(group.totalSize()) + "\n";
        // The heading counts and sums the whole group, but at most five items are listed: a group
        // of 8 shows "8" and five rows.
        const std::size_t shown = std::min<std::size_t>(5, group.items.size());
        for (std::size_t i = 0; i < shown; ++i) {
            const auto& item = group.items[i];
            text += "   " + item.displayName + " · " + formattedBytes(item.size) +
                    " · selected=" + (item.isSelected ? "true" : "false") + "\n";
        }
    }
    return text;
}

int HeadlessModes::runDeepScan(ScannerModule& scanner, std::ostream& out, std::ostream& err) {
    const auto start = std::chrono::steady_clock::now();
    AtomicMessage message;
    // Filled by the worker and read only after join(), which orders the two accesses, so it needs
    // no lock.
    std::optional<Expected<ScanResult>> outcome;
    std::thread worker([&] { outcome.emplace(scanner.scan([&message](const ScanProgress& p) { message.set(p.message); }, {})); });
    worker.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The optional is tested before the Expected inside it, as an empty optional must not be
    // dereferenced.
    if (!outcome || !*outcome) {
        err << "deepscan failed · " << (outcome ? outcome->error().localizedDescription : std::string()) << "\n" << std::flush;
        return 1;
    }
    out << deepScanReport(seconds, message.get(), outcome->value()) << std::flush;
    return 0;
}

} // namespace ovra

/*
 * Runs the modules side by side and merges what they find. Each child feeds its byte counts to an
 * aggregator shared by the whole scan, then hands its result or error to a shared collector; each
 * of the two has its own mutex, released before a callback is called. Once the children are
 * joined, the collected results go through the deduper, or the first error is returned if there
 * are none.
 */
#include "domain/ScanCoordinator.h"

#include "domain/ScanResultDeduper.h"

#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace ovra {
namespace {

// Bytes of the whole scan: the latest count each module reported, keyed by module title.
class ProgressAggregator {
public:
    std::int64_t update(const std::string& title, std::int64_t bytes) {
        std::lock_guard lock(mutex_);
        // Replaces the module's earlier count, since reports carry running totals: 10 then 25 from
        // one module and 5 from another sum to 30, not 40. Titles must differ between modules, or
        // they would share one entry.
        perModule_[title] = bytes;
        std::int64_t sum = 0;
        for (const auto& [_, value] : perModule_) sum += value;
        return sum;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::int64_t> perModule_;
};

// What the children hand back: results in completion order, the finished count, the first error.
class Collector {
public:
    std::int64_t increment() {
        std::lock_guard lock(mutex_);
        return ++finished_;
    }
    void record(const DomainError& error) {
        std::lock_guard lock(mutex_);
        if (!firstError_) firstError_ = error;
    }
    void finish(std::optional<ScanResult> result) {
        std::lock_guard lock(mutex_);
        if (result) results_.push_back(std::move(*result));
    }
    std::vector<ScanResult> results() {
        std::lock_guard lock(mutex_);
        return results_;
    }
    std::optional<DomainError> firstError() {
        std::lock_guard lock(mutex_);
        return firstError_;
    }

private:
    std::mutex mutex_;
    std::int64_t finished_ = 0;
    std::optional<DomainError> firstError_;
    std::vector<ScanResult> results_;
};

} // namespace

ScanCoordinator::ScanCoordinator(std::vector<std::shared_ptr<ScannerModule>> modules) : modules_(std::move(modules)) {}

Expected<std::vector<ScanResult>> ScanCoordinator::scanAll(const ProgressCallback& progress,
                                                           const FailureCallback& onModuleFailure, std::stop_token stop) const {
    Collector collector;
    ProgressAggregator aggregator;
    const auto n = static_cast<std::int64_t>(modules_.size());

    auto emit = [&](const ScanProgress& p) {
        // An empty std::function throws when called, so a caller may leave the callback unset.
        if (progress) progress(p);
    };

    auto runChild = [&](ScannerModule& module, const std::string& title, std::stop_token childStop) {
        ProgressCallback forward = [&](const ScanProgress& p) {
            // The module's own fraction is left out because it says nothing about the whole scan;
            // only finished modules move the overall fraction.
            emit(ScanProgress{std::nullopt, p.message, aggregator.update(title, p.bytesFound)});
        };
        std::optional<ScanResult> result;
        std::optional<DomainError> error;
        // A module's exception never leaves its thread: it counts as that module's failure.
        try {
            auto outcome = module.scan(forward, childStop);
            if (outcome)
                result = std::move(outcome.value());
            else
                error = outcome.error();
        } catch (const std::exception& e) {
            error = DomainError{e.what()};
        } catch (...) {
            error = DomainError{"unknown error"};
        }
        std::int64_t bytes = 0;
        if (result) {
            bytes = result->totalReclaimable();
        } else {
            // Without a result the error is set, by the failed outcome or by one of the handlers
            // above, so it can be dereferenced here.
            collector.record(*error);
            if (onModuleFailure) onModuleFailure(title);
        }
        const std::int64_t k = collector.increment();
        // The final reclaimable total replaces the last count reported while scanning. A failed
        // module is set to 0, which takes its earlier bytes out of the sum.
        const std::int64_t total = aggregator.update(title, bytes);
        // With four modules, the second to finish reports 2 / 4 = 0.5.
        emit(ScanProgress{n >= 1 ? std::optional<double>(static_cast<double>(k) / static_cast<double>(n)) : std::nullopt, title,
                          total});
        // The result is moved away last, after its total has been read; a failed module passes
        // nothing and adds no entry.
        collector.finish(std::move(result));
    };

    {
        std::vector<std::jthread> children;
        children.reserve(modules_.size());
        for (const auto& module : modules_) {
            std::string title = module->metadata().title;
            try {
                // The thread holds its own copies of the module pointer and the title, as the
                // loop's variables end before it does. runChild is held by reference and outlives
                // the threads, which are joined within this block.
                children.emplace_back(
                    [&runChild, module, title](std::stop_token childStop) { runChild(*module, title, childStop); });
            } catch (const std::system_error&) {
                // No thread to spare: this module runs here, after the others have started.
                runChild(*module, title, stop);
            }
        }
        // The caller's stop reaches every child through its own thread's stop source.
        std::stop_callback relay(stop, [&children] {
            // If the stop was requested before this callback was registered, it runs at once, so
            // an early request still reaches the children.
            for (auto& child : children) child.request_stop();
        });
        // The joins must stay explicit. Leaving the block would otherwise destroy the relay first
        // and then the threads, and a jthread's destructor requests a stop before joining, which
        // would cut short scans still running.
        for (auto& child : children) child.join();
    }

    auto results = collector.results();
    if (results.empty()) {
        // With no modules there is neither a result nor an error, and the scan succeeds with an
        // empty list.
        if (auto error = collector.firstError()) return *error;
    }
    return ScanResultDeduper::deduplicate(results);
}

} // namespace ovra

/*
 * Gathers the names of failed modules under one mutex and joins them into a single localized
 * warning; begin() hands out the scan number that later add() calls must carry to be counted.
 */
#include "features/model/FailureBox.h"

#include "design/locale/Localization.h"

namespace ovra {

std::uint64_t FailureBox::begin() {
    std::lock_guard guard(lock_);
    names_.clear();
    return ++generation_;
}

void FailureBox::add(std::uint64_t scan, const std::string& name) {
    std::lock_guard guard(lock_);
    if (scan == generation_) names_.push_back(name);
}

void FailureBox::add(const std::string& name) {
    std::lock_guard guard(lock_);
    names_.push_back(name);
}

void FailureBox::clear() {
    std::lock_guard guard(lock_);
    names_.clear();
}

std::optional<std::string> FailureBox::summary() const {
    std::string joined;
    {
        std::lock_guard guard(lock_);
        if (names_.empty()) return std::nullopt;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (i > 0) joined += "、";
            joined += names_[i];
        }
    }
    // Formatted after the lock is released, so modules that fail meanwhile do not wait for the
    // language lookup.
    return oLocF("部分模块扫描失败：%@。结果可能不完整。", {FormatArg(joined)});
}

} // namespace ovra

#pragma once
// Fakes and helpers of the hardware page tests: sources that answer what the test sets, a way
// to let background results land, and readers of what a card shows.
#include "design/controls/OBadge.h"
#include "features/hardware/HardwareSources.h"
#include "features/hardware/HardwareViewModel.h"
#include "features/hardware/HardwareWidgets.h"

#include <QApplication>
#include <QTest>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace ovra::test {

class FakeHardwareSources : public HardwareSources {
public:
    HardwareStaticFacts facts;
    std::vector<DisplayInfo> screens;
    std::optional<WallTime> boot;
    std::atomic<bool> staticThrows{false};

    int healthCalls() const {
        std::lock_guard lock(mutex_);
        return healthCalls_;
    }
    int staticCalls() const {
        std::lock_guard lock(mutex_);
        return staticCalls_;
    }
    void setReadings(HardwareReadings r) {
        std::lock_guard lock(mutex_);
        health_ = std::move(r);
    }

    HardwareStaticFacts loadStatic(std::stop_token) override {
        std::lock_guard lock(mutex_);
        ++staticCalls_;
        if (staticThrows) throw std::runtime_error("unreadable");
        return facts;
    }
    HardwareReadings readings(const LiveMonitor*) override {
        std::lock_guard lock(mutex_);
        ++healthCalls_;
        return health_;
    }
    std::vector<DisplayInfo> displays() override { return screens; }
    std::optional<WallTime> bootDate() override { return boot; }

private:
    mutable std::mutex mutex_;
    HardwareReadings health_;
    int healthCalls_ = 0;
    int staticCalls_ = 0;
};

// Turns the event loop until `done` holds (background results arrive as queued calls).
inline bool settleUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }

// A view model that has published its first static load and health read.
inline bool settled(const HardwareViewModel& vm) {
    return settleUntil([&] { return vm.loaded() && !vm.busy(); });
}

// The texts a widget tree shows, in order (labels, elided labels, selectable values, badges).
inline QStringList shownTexts(const std::vector<QWidget*>& rows) {
    QStringList out;
    auto add = [&](QWidget* w) {
        if (auto* l = qobject_cast<OLabel*>(w))
            out << l->text();
        else if (auto* s = qobject_cast<HwSelectableText*>(w))
            out << s->text();
        else if (auto* b = qobject_cast<OBadge*>(w))
            out << b->text();
    };
    for (auto* r : rows) {
        add(r);
        for (auto* c : r->findChildren<QWidget*>()) add(c);
    }
    return out;
}

// The colour of the first text widget that reads `text`.
inline std::optional<ODynColor> colorOf(const std::vector<QWidget*>& rows, const QString& text) {
    std::optional<ODynColor> found;
    auto check = [&](QWidget* w) {
        if (found) return;
        if (auto* l = qobject_cast<OLabel*>(w); l && l->text() == text) found = l->color();
        if (auto* b = qobject_cast<OBadge*>(w); b && b->text() == text) found = b->color();
    };
    for (auto* r : rows) {
        check(r);
        for (auto* c : r->findChildren<QWidget*>()) check(c);
    }
    return found;
}

template <class T>
std::vector<T*> findAll(const std::vector<QWidget*>& rows) {
    std::vector<T*> out;
    for (auto* r : rows) {
        if (auto* t = qobject_cast<T*>(r)) out.push_back(t);
        for (auto* c : r->findChildren<T*>()) out.push_back(c);
    }
    return out;
}

// Owns rows built for a test.
struct Rows {
    std::vector<QWidget*> rows;
    explicit Rows(std::vector<QWidget*> r) : rows(std::move(r)) {}
    ~Rows() {
        for (auto* w : rows) delete w;
    }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;
    QStringList texts() const { return shownTexts(rows); }
    std::optional<ODynColor> color(const QString& text) const { return colorOf(rows, text); }
};

inline QString u8(const char* s) { return QString::fromUtf8(s); }
inline QString q(const std::string& s) { return QString::fromStdString(s); }

} // namespace ovra::test

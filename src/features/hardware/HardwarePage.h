#pragma once
// The hardware page: a header with a live badge, the hero card with the machine's name and its
// facts grid, and the grid of health cards. It owns its view model, starts it and holds
// the shared metrics engine while shown, and stops both when hidden. GUI thread only.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;

namespace ovra {

class HardwareCard;
class HardwareSources;
class HardwareViewModel;
class LiveMonitor;
class OAdaptiveGrid;
class OIconTile;

class HardwarePage : public QWidget {
    Q_OBJECT
public:
    // `engine` outlives the page (the composition root keeps it); `keepAlive` holds its owner.
    HardwarePage(std::shared_ptr<HardwareSources> sources, LiveMonitor* engine, std::shared_ptr<const void> keepAlive = nullptr,
                 QWidget* parent = nullptr);
    ~HardwarePage() override;

    HardwareViewModel& viewModel() const { return *vm_; }
    // The cards shown now, in grid order.
    std::vector<HardwareCard*> shownCards() const;
    HardwareCard* card(const QString& title) const;
    QWidget* factGrid() const;
    QString heroName() const;
    QString heroSubtitle() const;
    std::string heroIcon() const;
    // Whether the serial cell shows its copy confirmation.
    bool copied() const { return copied_; }
    // How many times the whole page was built from the model (tests and diagnostics).
    int pageBuilds() const { return pageBuilds_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void rebuildHero();
    void rebuildEngineCards();
    void copySerial(const QString& serial);

    std::shared_ptr<HardwareViewModel> vm_;
    QPointer<LiveMonitor> engine_;
    std::shared_ptr<const void> keepAlive_;
    bool copied_ = false;
    int copyGeneration_ = 0;
    int pageBuilds_ = 0;

    QWidget* heroRow_ = nullptr;
    OIconTile* heroTile_ = nullptr;
    QLabel* heroName_ = nullptr;
    QLabel* heroSubtitle_ = nullptr;
    OAdaptiveGrid* factGrid_ = nullptr;
    QString specPrint_;
    OAdaptiveGrid* cardGrid_ = nullptr;
    HardwareCard* batteryCard_ = nullptr;
    HardwareCard* memoryCard_ = nullptr;
    HardwareCard* storageCard_ = nullptr;
    HardwareCard* thermalCard_ = nullptr;
    HardwareCard* gpuCard_ = nullptr;
    HardwareCard* networkCard_ = nullptr;
    HardwareCard* displayCard_ = nullptr;
    HardwareCard* sensorsCard_ = nullptr;
};

} // namespace ovra

#pragma once
// The contents of the hardware page's cards, built afresh from the view model's and the
// engine's current values (the card frame keeps them only when they show something new).
// GUI thread only.
#include "infrastructure/monitoring/SystemSnapshot.h"

#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace ovra {

class HardwareViewModel;
struct BatteryHealth;
struct GPUInfo;
struct DisplayInfo;
struct NetworkInterfaceInfo;
struct WiFiInfo;
struct TempReading;

namespace hwcards {

std::vector<QWidget*> battery(const BatteryHealth& battery, const std::vector<double>& powerHistory);
std::vector<QWidget*> memory(const std::optional<SystemSnapshot>& snapshot, const HardwareViewModel& vm);
std::vector<QWidget*> storage(const HardwareViewModel& vm);
std::vector<QWidget*> thermal(const HardwareViewModel& vm);
std::vector<QWidget*> gpu(const std::optional<SystemSnapshot>& snapshot, const HardwareViewModel& vm);
std::vector<QWidget*> network(const std::vector<NetworkInterfaceInfo>& interfaces, const std::optional<WiFiInfo>& wifi);
std::vector<QWidget*> displays(const std::vector<DisplayInfo>& displays);
std::vector<QWidget*> sensors(const std::vector<TempReading>& temps);

// An address row whose value the user can select whole; shortened in the middle.
QWidget* netIDRow(const QString& label, const QString& value);

} // namespace hwcards

} // namespace ovra

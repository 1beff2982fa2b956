#pragma once
// The cleaning run as the app wires it: the environment's cleaning engine and history, lstat
// for identities, the desktop's notifications and the app-wide announcer.
#include "domain/CleaningRun.h"

#include <memory>

namespace ovra {

class Notifier;
class OvraEnvironment;
struct CleaningRecord;

// Call on the GUI thread (the announcer's guard is taken there); the ports are thread-safe.
// A missing engine or history leaves its steps out; without a notifier, no desktop notification.
CleaningRun::Ports liveCleaningPorts(const std::shared_ptr<OvraEnvironment>& env, std::shared_ptr<Notifier> notifier);

// lstat of the location. Thread-safe.
std::shared_ptr<const ItemIdentifier> liveItemIdentifier();

// A history record as the run's undo takes it: its totals and what is still in the Trash.
CleaningReport reportOf(const CleaningRecord& record);

} // namespace ovra

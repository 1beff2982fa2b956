#pragma once
// Turns cleanup definitions into a scan result: one group per definition with matches, items
// measured, excluded and safety-refused matches dropped. Stateless; safe to run concurrently.
#include "domain/CleanupDefinition.h"
#include "domain/FileSystemService.h"
#include "domain/ModuleID.h"
#include "domain/SafetyEngine.h"
#include "domain/ScanProgress.h"
#include "domain/ScanResult.h"

#include <filesystem>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace ovra {

inline constexpr const char* kRequiresHelperNote = "需要管理员权限 · 彻底删除";
inline constexpr const char* kRunningAppNote = "正在运行 · 建议退出后再清理";

// A stop request ends the walk; the groups found so far come back as a normal result.
// Patterns and exclusions other than "~", "~/..." or absolute ones are skipped and logged.
ScanResult scanDefinitions(const std::vector<CleanupDefinition>& definitions, const ModuleID& moduleID, FileSystemService& fs,
                           const SafetyEngine& safety, const std::filesystem::path& home, const ProgressCallback& progress,
                           const std::set<std::string>& runningIDs, std::stop_token stop = {});

} // namespace ovra

/*
 * Keeps one fixed table of modules and reads it in two ways: split into sections by category, or
 * searched by id. Both readers go through all(), so a row's texts, icon and category are set in
 * one place. They hand out copies, while all() gives a reference to the table itself.
 */
#include "infrastructure/ModuleCatalog.h"

namespace ovra {

const std::vector<ModuleMetadata>& ModuleCatalog::all() {
    using C = ModuleCategory;
    // Row order shows on screen. The shredder row comes after the two application rows, yet
    // grouped() makes it the fifth member of filesSpace, behind similarImages.
    static const std::vector<ModuleMetadata> modules{
        {ModuleID::smartScan, "智能扫描", "一键体检与清理", "sparkles", C::cleanup},
        {ModuleID::systemJunk, "系统垃圾", "缓存 / 日志 / 开发者残余", "trash", C::cleanup},
        {ModuleID::trash, "废纸篓", "清空释放空间", "trash.circle", C::cleanup},
        {ModuleID::spaceMap, "空间地图", "可视化磁盘占用", "circle.hexagongrid.fill", C::filesSpace},
        {ModuleID::largeFiles, "大文件与旧文件", "找出大块头", "doc.viewfinder", C::filesSpace},
        {ModuleID::duplicates, "重复文件", "内容级查重", "doc.on.doc", C::filesSpace},
        {ModuleID::similarImages, "相似图片", "感知查重 · 保留最佳", "photo.on.rectangle.angled", C::filesSpace},
        {ModuleID::uninstaller, "卸载器", "彻底卸载含残留", "xmark.bin", C::applications},
        {ModuleID::appUpdater, "应用更新", "检查可更新的应用", "arrow.triangle.2.circlepath", C::applications},
        {ModuleID::shredder, "文件粉碎", "覆写后彻底删除", "flame", C::filesSpace},
        {ModuleID::optimization, "优化", "启动项 / 高耗进程", "speedometer", C::performance},
        {ModuleID::maintenance, "维护", "缓存 / 索引 / 重启", "wrench.and.screwdriver", C::performance},
        {ModuleID::malware, "威胁防护", "软件包校验 / 可疑启动项", "shield.lefthalf.filled", C::performance},
        {ModuleID::diskSpeed, "磁盘测速", "顺序读写基准", "gauge.with.needle", C::performance},
        {ModuleID::hardware, "硬件", "档案 · 健康 · 温度", "cpu", C::performance},
        {ModuleID::monitor, "系统监视", "CPU / 内存 / 网络 / GPU 实时", "waveform.path.ecg", C::performance},
    };
    return modules;
}

// Walks the whole table once per category, so rows of one category need not be adjacent. A row
// whose category is absent from kAllModuleCategories would land in no section.
std::vector<std::pair<ModuleCategory, std::vector<ModuleMetadata>>> ModuleCatalog::grouped() {
    std::vector<std::pair<ModuleCategory, std::vector<ModuleMetadata>>> sections;
    for (const auto category : kAllModuleCategories) {
        std::vector<ModuleMetadata> members;
        for (const auto& m : all())
            if (m.category == category) members.push_back(m);
        sections.emplace_back(category, std::move(members));
    }
    return sections;
}

// Linear search in which the first match wins, so ids must stay unique for later rows to be
// reachable.
std::optional<ModuleMetadata> ModuleCatalog::find(const ModuleID& id) {
    for (const auto& m : all())
        if (m.id == id) return m;
    return std::nullopt;
}

} // namespace ovra

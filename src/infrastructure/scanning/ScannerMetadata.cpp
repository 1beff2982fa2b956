/*
 * Builds the fixed identity, Chinese texts, symbol name and category of the scanner modules, as a
 * new value on each call.
 */
#include "infrastructure/scanning/ScannerMetadata.h"

namespace ovra::ScannerMetadata {

ModuleMetadata systemJunk() {
    return {ModuleID::systemJunk, "系统垃圾", "缓存、日志、开发者残余", "trash", ModuleCategory::cleanup};
}
// Filed under performance, unlike system junk, trash and deep scan, which are under cleanup.
ModuleMetadata privacy() { return {ModuleID::privacy, "隐私", "浏览器缓存与历史", "hand.raised", ModuleCategory::performance}; }
ModuleMetadata largeFiles() {
    return {ModuleID::largeFiles, "大文件与旧文件", "找出占空间的大块头", "doc.viewfinder", ModuleCategory::filesSpace};
}
ModuleMetadata trash() { return {ModuleID::trash, "废纸篓", "清空废纸篓释放空间", "trash.circle", ModuleCategory::cleanup}; }
ModuleMetadata deepScan() {
    return {ModuleID::deepScan, "深度扫描", "全盘走查：安装包 / 光盘映像 / 中断下载", "binoculars", ModuleCategory::cleanup};
}

} // namespace ovra::ScannerMetadata

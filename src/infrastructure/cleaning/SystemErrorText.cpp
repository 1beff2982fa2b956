#include "infrastructure/cleaning/SystemErrorText.h"

#include "design/locale/OLoc.h"

#include <cerrno>

namespace ovra {

namespace {

const char* keyFor(int e) {
    switch (e) {
    case EACCES:
    case EPERM: return "权限不足";
    case ENOENT: return "项目不存在";
    case EEXIST: return "已有同名项目";
    case ENOTEMPTY: return "文件夹不为空";
    case EBUSY: return "项目正被使用";
    case EROFS: return "所在的卷为只读";
    case ENOSPC:
    case EDQUOT: return "磁盘空间不足";
    case EXDEV: return "不能跨卷移动";
    case ELOOP: return "路径经过符号链接，已拒绝";
    case ENOTDIR: return "路径中的文件夹已变化";
    case ESTALE: return "位置在检查后发生了变化";
    case ENAMETOOLONG: return "名称过长";
    case EINVAL: return "路径不规范";
    case EIO: return "读写出错";
    case EMFILE:
    case ENFILE: return "打开的文件过多";
    case ENOMEM: return "内存不足";
    case EISDIR: return "项目是文件夹";
    case ETXTBSY: return "文件正被执行";
    default: return nullptr;
    }
}

// Errors of the platform's own categories (the Trash's) already carry a source text.
bool isErrno(const std::error_code& error) {
    return error.category() == std::generic_category() || error.category() == std::system_category();
}

// An errno value without a text of its own: it is shown with its number.
bool isUnnamedErrno(const std::error_code& error) { return error && isErrno(error) && !keyFor(error.value()); }

} // namespace

std::string systemErrorKey(const std::error_code& error) {
    if (!error) return {};
    if (!isErrno(error)) return error.message();
    if (const char* key = keyFor(error.value())) return key;
    return "操作失败（错误 %d）";
}

std::string systemErrorText(const std::error_code& error) {
    if (isUnnamedErrno(error)) return oLocF("操作失败（错误 %d）", {error.value()});
    return oLoc(systemErrorKey(error));
}

} // namespace ovra

// The cleanup definitions shipped with the program. Patterns are "~"-relative, absolute or
// anchored at an XDG folder ("$XDG_CACHE_HOME", "$XDG_DOWNLOAD_DIR": ~/下载 on a Chinese desktop);
// one module's definitions must not overlap, since a module lists every match it makes.
#include "domain/DefinitionsLibrary.h"

namespace ovra {

// Supplies the built-in cleanup definitions as one JSON text compiled into the program, so no data
// file has to be found at run time. The function only hands out a view of that text; parsing,
// expanding the patterns and matching them against the disk are left to the caller. Each
// definition ties path patterns to a category, a user-facing title and description, and a safety
// grade. Optional keys add excluded paths, the need for the privileged helper, or the app names
// that belong to a path. The list of threat signatures is present but empty.
std::string_view builtInDefinitionsJson() {
    // When adding a definition under the cache folder, also extend the exclude list of
    // user-caches, whose pattern takes every direct child of $XDG_CACHE_HOME. For example,
    // pip-cache lists $XDG_CACHE_HOME/pip, so user-caches excludes that same path; without the
    // exclusion one folder would match two definitions. In browser-caches each key of "apps" is
    // the last component of one of its paths, while browser-profile-caches uses "*", because leaf
    // names such as GPUCache repeat across browsers. Grades follow what a deletion costs: caches
    // that rebuild are "safe", cookies are "caution", device backups and the Firefox database that
    // also holds bookmarks are "risky".
    static constexpr std::string_view text = R"JSON({
  "version": 1,
  "definitions": [
    {
      "id": "user-caches",
      "category": "system-junk",
      "title": "用户缓存",
      "description": "应用在 ~/.cache 中保存的缓存，删除后会按需重建。",
      "paths": ["$XDG_CACHE_HOME/*"],
      "exclude": ["$XDG_CACHE_HOME/Ovra", "$XDG_CACHE_HOME/thumbnails", "$XDG_CACHE_HOME/pip", "$XDG_CACHE_HOME/yarn", "$XDG_CACHE_HOME/go-build",
                  "$XDG_CACHE_HOME/ccache", "$XDG_CACHE_HOME/JetBrains", "$XDG_CACHE_HOME/mozilla", "$XDG_CACHE_HOME/google-chrome",
                  "$XDG_CACHE_HOME/chromium", "$XDG_CACHE_HOME/BraveSoftware", "$XDG_CACHE_HOME/microsoft-edge", "$XDG_CACHE_HOME/vivaldi",
                  "$XDG_CACHE_HOME/opera"],
      "safety": "safe",
      "systemImage": "archivebox"
    },
    {
      "id": "thumbnail-cache",
      "category": "system-junk",
      "title": "缩略图缓存",
      "description": "文件管理器生成的图片和视频缩略图，删除后会重新生成。",
      "paths": ["$XDG_CACHE_HOME/thumbnails/*"],
      "safety": "safe",
      "systemImage": "photo"
    },
    {
      "id": "browser-caches",
      "category": "system-junk",
      "title": "浏览器缓存",
      "description": "Firefox、Chrome、Chromium、Brave、Edge、Vivaldi 和 Opera 的网页缓存。浏览器运行时建议先退出。",
      "paths": ["$XDG_CACHE_HOME/mozilla", "$XDG_CACHE_HOME/google-chrome", "$XDG_CACHE_HOME/chromium", "$XDG_CACHE_HOME/BraveSoftware",
                "$XDG_CACHE_HOME/microsoft-edge", "$XDG_CACHE_HOME/vivaldi", "$XDG_CACHE_HOME/opera"],
      "safety": "safe",
      "systemImage": "globe",
      "apps": {"mozilla": ["firefox", "firefox-esr", "org.mozilla.firefox"],
               "google-chrome": ["google-chrome", "com.google.Chrome"],
               "chromium": ["chromium", "chromium-browser", "org.chromium.Chromium"],
               "BraveSoftware": ["brave-browser", "com.brave.Browser"],
               "microsoft-edge": ["microsoft-edge", "com.microsoft.Edge"],
               "vivaldi": ["vivaldi-stable", "com.vivaldi.Vivaldi"],
               "opera": ["opera", "com.opera.Opera"]}
    },
    {
      "id": "browser-profile-caches",
      "category": "system-junk",
      "title": "浏览器配置中的缓存",
      "description": "Chrome 系浏览器在用户配置中保存的 GPU、代码、着色器与 Service Worker 缓存，删除后会自动重建。",
      "paths": ["$XDG_CONFIG_HOME/google-chrome/*/GPUCache", "$XDG_CONFIG_HOME/google-chrome/*/Code Cache",
                "$XDG_CONFIG_HOME/google-chrome/*/Service Worker/CacheStorage", "$XDG_CONFIG_HOME/google-chrome/*/DawnCache",
                "$XDG_CONFIG_HOME/chromium/*/GPUCache", "$XDG_CONFIG_HOME/chromium/*/Code Cache",
                "$XDG_CONFIG_HOME/chromium/*/Service Worker/CacheStorage", "$XDG_CONFIG_HOME/chromium/*/DawnCache",
                "$XDG_CONFIG_HOME/BraveSoftware/Brave-Browser/*/GPUCache", "$XDG_CONFIG_HOME/BraveSoftware/Brave-Browser/*/Code Cache",
                "$XDG_CONFIG_HOME/BraveSoftware/Brave-Browser/*/Service Worker/CacheStorage",
                "$XDG_CONFIG_HOME/BraveSoftware/Brave-Browser/*/DawnCache",
                "$XDG_CONFIG_HOME/microsoft-edge/*/GPUCache", "$XDG_CONFIG_HOME/microsoft-edge/*/Code Cache",
                "$XDG_CONFIG_HOME/microsoft-edge/*/Service Worker/CacheStorage", "$XDG_CONFIG_HOME/microsoft-edge/*/DawnCache",
                "$XDG_CONFIG_HOME/vivaldi/*/GPUCache", "$XDG_CONFIG_HOME/vivaldi/*/Code Cache",
                "$XDG_CONFIG_HOME/vivaldi/*/Service Worker/CacheStorage", "$XDG_CONFIG_HOME/vivaldi/*/DawnCache"],
      "safety": "safe",
      "systemImage": "globe",
      "apps": {"*": ["google-chrome", "com.google.Chrome", "chromium", "chromium-browser", "org.chromium.Chromium",
                     "brave-browser", "com.brave.Browser", "microsoft-edge", "com.microsoft.Edge", "vivaldi-stable",
                     "com.vivaldi.Vivaldi"]}
    },
    {
      "id": "downloaded-installers",
      "category": "system-junk",
      "title": "下载的安装包",
      "description": "下载文件夹中的软件安装包（.deb、.rpm、.AppImage、.flatpakref、.snap、.run），安装后即可删除。AppImage 本身就是应用，请确认不再使用。",
      "paths": ["$XDG_DOWNLOAD_DIR/*.deb", "$XDG_DOWNLOAD_DIR/*.rpm", "$XDG_DOWNLOAD_DIR/*.AppImage", "$XDG_DOWNLOAD_DIR/*.appimage",
                "$XDG_DOWNLOAD_DIR/*.flatpakref", "$XDG_DOWNLOAD_DIR/*.snap", "$XDG_DOWNLOAD_DIR/*.run"],
      "safety": "caution",
      "systemImage": "shippingbox"
    },
    {
      "id": "containers-caches",
      "category": "system-junk",
      "title": "容器应用缓存",
      "description": "沙盒与 Flatpak 应用各自的缓存目录，删除后会自动重建。",
      "paths": ["~/.var/app/*/cache/*", "~/Library/Containers/*/Data/Library/Caches/*"],
      "safety": "safe",
      "systemImage": "shippingbox"
    },
    {
      "id": "snap-caches",
      "category": "system-junk",
      "title": "Snap 应用缓存",
      "description": "Snap 应用在主目录中的缓存目录。",
      "paths": ["~/snap/*/common/.cache/*"],
      "safety": "safe",
      "systemImage": "shippingbox"
    },
    {
      "id": "library-caches",
      "category": "system-junk",
      "title": "资源库缓存",
      "description": "~/Library/Caches 中的应用缓存，删除后会按需重建。",
      "paths": ["~/Library/Caches/*"],
      "safety": "safe",
      "systemImage": "archivebox"
    },
    {
      "id": "user-logs",
      "category": "system-junk",
      "title": "用户日志",
      "description": "桌面会话与应用留下的旧日志。",
      "paths": ["~/.xsession-errors.old", "$XDG_DATA_HOME/xorg/*.old", "~/Library/Logs/*"],
      "safety": "safe",
      "systemImage": "doc.text"
    },
    {
      "id": "crash-reports",
      "category": "system-junk",
      "title": "崩溃报告",
      "description": "程序崩溃时生成的报告，问题排查完毕后即可删除。",
      "paths": ["/var/crash/*.crash", "$XDG_DATA_HOME/drkonqi/*"],
      "safety": "safe",
      "systemImage": "exclamationmark.triangle"
    },
    {
      "id": "system-rotated-logs",
      "category": "system-junk",
      "title": "系统归档日志",
      "description": "/var/log 中已轮转、压缩的旧日志，需要特权助手删除。",
      "paths": ["/var/log/*.gz", "/var/log/*.[0-9]", "/var/log/*.old", "/var/log/*/*.gz", "/var/log/*/*.[0-9]"],
      "safety": "safe",
      "requiresHelper": true,
      "systemImage": "doc.text"
    },
    {
      "id": "pip-cache",
      "category": "developer-junk",
      "title": "pip 缓存",
      "description": "Python 包的下载与构建缓存。",
      "paths": ["$XDG_CACHE_HOME/pip"],
      "safety": "safe",
      "systemImage": "hammer"
    },
    {
      "id": "npm-cache",
      "category": "developer-junk",
      "title": "npm / Yarn 缓存",
      "description": "Node.js 包管理器的下载缓存，需要时会重新下载。",
      "paths": ["~/.npm/_cacache", "~/.npm/_logs", "$XDG_CACHE_HOME/yarn"],
      "safety": "safe",
      "systemImage": "hammer"
    },
    {
      "id": "cargo-cache",
      "category": "developer-junk",
      "title": "Cargo 缓存",
      "description": "Rust 依赖包的下载归档与解压源码，需要时会重新下载。",
      "paths": ["~/.cargo/registry/cache", "~/.cargo/registry/src", "~/.cargo/git/checkouts"],
      "safety": "safe",
      "systemImage": "hammer"
    },
    {
      "id": "gradle-caches",
      "category": "developer-junk",
      "title": "Gradle 缓存",
      "description": "Gradle 的依赖与构建缓存。删除后首次构建会变慢。",
      "paths": ["~/.gradle/caches"],
      "safety": "safe",
      "systemImage": "hammer"
    },
    {
      "id": "maven-repository",
      "category": "developer-junk",
      "title": "Maven 本地仓库",
      "description": "Maven 下载的依赖。本地安装（mvn install）的构件也在这里，删除前请确认。",
      "paths": ["~/.m2/repository"],
      "safety": "caution",
      "systemImage": "hammer"
    },
    {
      "id": "go-caches",
      "category": "developer-junk",
      "title": "Go 缓存",
      "description": "Go 的构建缓存与模块下载缓存。",
      "paths": ["$XDG_CACHE_HOME/go-build", "~/go/pkg/mod/cache"],
      "safety": "safe",
      "systemImage": "hammer"
    },
    {
      "id": "ccache",
      "category": "developer-junk",
      "title": "ccache 编译缓存",
      "description": "C/C++ 编译结果缓存，删除后首次编译会变慢。",
      "paths": ["$XDG_CACHE_HOME/ccache", "~/.ccache"],
      "safety": "safe",
      "systemImage": "hammer"
    },
    {
      "id": "jetbrains-caches",
      "category": "developer-junk",
      "title": "JetBrains IDE 缓存",
      "description": "JetBrains IDE 的索引与缓存，IDE 运行时建议先退出。",
      "paths": ["$XDG_CACHE_HOME/JetBrains/*"],
      "safety": "safe",
      "systemImage": "hammer"
    },
    {
      "id": "xcode-derived-data",
      "category": "developer-junk",
      "title": "Xcode 派生数据",
      "description": "Xcode 的构建产物与索引，删除后会重新构建。",
      "paths": ["~/Library/Developer/Xcode/DerivedData/*"],
      "safety": "safe",
      "systemImage": "hammer"
    },
    {
      "id": "ios-device-backups",
      "category": "ios",
      "title": "iOS 设备备份",
      "description": "iPhone 与 iPad 的本地备份。删除后无法从这些备份恢复设备，请谨慎确认。",
      "paths": ["~/Library/Application Support/MobileSync/Backup/*"],
      "safety": "risky",
      "systemImage": "iphone"
    },
    {
      "id": "ios-software-updates",
      "category": "ios",
      "title": "iOS 软件更新包",
      "description": "已下载的 iOS 固件文件，需要时会重新下载。",
      "paths": ["~/Library/iTunes/iPhone Software Updates/*", "~/Library/iTunes/iPad Software Updates/*"],
      "safety": "safe",
      "systemImage": "iphone"
    },
    {
      "id": "recent-documents",
      "category": "privacy",
      "title": "最近使用的文件记录",
      "description": "桌面记录的最近打开文件列表。",
      "paths": ["$XDG_DATA_HOME/recently-used.xbel"],
      "safety": "safe",
      "systemImage": "clock"
    },
    {
      "id": "shell-history",
      "category": "privacy",
      "title": "命令行历史",
      "description": "Shell 与交互式工具记录的命令历史。",
      "paths": ["~/.bash_history", "~/.zsh_history", "~/.python_history", "~/.node_repl_history", "~/.lesshst"],
      "safety": "caution",
      "systemImage": "terminal"
    },
    {
      "id": "firefox-history",
      "category": "privacy",
      "title": "Firefox 浏览记录与书签",
      "description": "Firefox 的浏览记录库（places.sqlite），其中也保存书签。删除会同时清除书签。",
      "paths": ["~/.mozilla/firefox/*/places.sqlite", "$XDG_CONFIG_HOME/mozilla/firefox/*/places.sqlite"],
      "safety": "risky",
      "systemImage": "clock.arrow.circlepath"
    },
    {
      "id": "firefox-form-history",
      "category": "privacy",
      "title": "Firefox 表单记录",
      "description": "Firefox 记住的表单与搜索输入。",
      "paths": ["~/.mozilla/firefox/*/formhistory.sqlite", "$XDG_CONFIG_HOME/mozilla/firefox/*/formhistory.sqlite"],
      "safety": "caution",
      "systemImage": "text.cursor"
    },
    {
      "id": "firefox-cookies",
      "category": "privacy",
      "title": "Firefox Cookie",
      "description": "网站保存的 Cookie。删除后需要重新登录网站。",
      "paths": ["~/.mozilla/firefox/*/cookies.sqlite", "$XDG_CONFIG_HOME/mozilla/firefox/*/cookies.sqlite"],
      "safety": "caution",
      "systemImage": "lock.shield"
    },
    {
      "id": "chromium-history",
      "category": "privacy",
      "title": "Chrome 系浏览记录",
      "description": "Chrome、Chromium、Brave、Edge 与 Vivaldi 的浏览与下载记录。",
      "paths": ["$XDG_CONFIG_HOME/google-chrome/*/History", "$XDG_CONFIG_HOME/chromium/*/History",
                "$XDG_CONFIG_HOME/BraveSoftware/Brave-Browser/*/History", "$XDG_CONFIG_HOME/microsoft-edge/*/History",
                "$XDG_CONFIG_HOME/vivaldi/*/History"],
      "safety": "caution",
      "systemImage": "clock.arrow.circlepath"
    },
    {
      "id": "chromium-cookies",
      "category": "privacy",
      "title": "Chrome 系 Cookie",
      "description": "网站保存的 Cookie。删除后需要重新登录网站。",
      "paths": ["$XDG_CONFIG_HOME/google-chrome/*/Cookies", "$XDG_CONFIG_HOME/chromium/*/Cookies",
                "$XDG_CONFIG_HOME/BraveSoftware/Brave-Browser/*/Cookies", "$XDG_CONFIG_HOME/microsoft-edge/*/Cookies",
                "$XDG_CONFIG_HOME/vivaldi/*/Cookies"],
      "safety": "caution",
      "systemImage": "lock.shield"
    }
  ],
  "threatSignatures": []
})JSON";
    // The view points into a string literal, which lives as long as the program, so callers may
    // keep it without copying and several threads may read it at once. Its length was counted up
    // to the terminating zero, which is not part of the view. Nothing here checks the JSON: a
    // missing comma or bracket still compiles and shows up only when the text is parsed. Quotes
    // and backslashes inside the raw literal are taken as written, so JSON escapes need no second
    // level of escaping.
    return text;
}

} // namespace ovra

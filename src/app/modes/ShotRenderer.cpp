/*
 * Builds the chosen pages off screen, draws each in dark and then in light, and writes the
 * pictures out. Pages made by the page factory share one live environment and one model, while the
 * chart page gets a synthetic tree whose folder sizes are summed upward from its leaves. Pages,
 * and the widgets they delete late, must be gone before the model they point to, and settings are
 * restored only after both.
 */
#include "app/modes/ShotRenderer.h"

#include "app/PageFactory.h"
#include "domain/DiskNode.h"
#include "features/model/AppModel.h"
#include "features/model/PageContext.h"
#include "features/shell/PageRoute.h"
#include "features/spacemap/SunburstView.h"
#include "infrastructure/OvraEnvironment.h"
#include "platform/settings/Defaults.h"

#include <QCoreApplication>
#include <QEvent>

#include <cmath>

namespace ovra {

namespace {

// Sizes are given in MiB and stored in bytes: 420 becomes 440,401,920.
std::shared_ptr<DiskNode> file(const std::string& name, double mebibytes) {
    return DiskNode::make("/x/" + name, name, false, static_cast<std::int64_t>(mebibytes * 1'048'576.0));
}

// The size is the sum of the direct children, so children must be complete before their parent is
// made. Paths ignore depth ("/x/Caches", not "/x/Library/Caches") and stay distinct only while no
// name repeats in the tree.
std::shared_ptr<DiskNode> folder(const std::string& name, std::vector<std::shared_ptr<DiskNode>> children) {
    std::int64_t total = 0;
    for (const auto& c : children) total += c->size;
    return DiskNode::make("/x/" + name, name, true, total, std::move(children));
}

} // namespace

std::shared_ptr<DiskNode> ShotRenderer::synthDiskTree() {
    auto developer = folder("Developer", {file("CoreSimulator", 22'000), file("Xcode", 9'800), file("DerivedData", 6'400)});
    auto caches = folder(
        "Caches", {file("com.apple.dt.Xcode", 4'200), file("Google", 1'900), file("Chromium", 1'300), file("Homebrew", 900)});
    auto support = folder("Application Support",
                          {file("MobileSync", 12'000), file("Code", 2'100), file("Slack", 1'400), file("discord", 1'100)});
    // Library comes to 38,200 + 8,300 + 16,600 + 5,600 = 68,700 MiB. Changing any leaf changes the
    // total stated in the header.
    auto library = folder("Library", {developer, caches, support, file("Containers", 5'600)});
    auto projects = folder("Projects", {file("OvraApp", 3'200), file("archive.zip", 2'600), file("design.sketch", 1'400)});
    auto documents = folder("Documents", {projects, file("report.pdf", 420), file("notes", 260)});
    auto downloads = folder(
        "Downloads", {file("Xcode.xip", 8'900), file("ubuntu.iso", 3'600), file("movie.mp4", 2'400), file("dataset.csv", 800)});
    auto pictures = folder("Pictures", {file("Photos Library", 18'500), file("Screenshots", 2'200), file("wallpapers", 900)});
    auto movies = folder("Movies", {file("recording.mov", 6'800), file("clip.mp4", 3'100)});
    auto music = folder("Music", {file("iTunes", 4'300), file("samples", 1'200)});
    auto trash = folder(".Trash", {file("old-build.app", 3'400), file("junk", 1'100)});
    auto desktop = folder("Desktop", {file("shot1.png", 260), file("shot2.png", 240), file("todo.md", 60)});
    return folder("demo", {library, documents, downloads, pictures, movies, music, trash, desktop});
}

int ShotRenderer::renderShots(std::ostream& err, const RenderSelection& selection) {
    auto env = OvraEnvironment::live();
    SettingsRestorer restorer(env->defaults());
    const StillFrames still;
    RenderOutput out(RenderOutput::shotsFolder);
    {
        AppModel model(env);
        const PageContext context{.env = env, .settings = env->defaults(), .app = &model};
        const QSize size(1080, 720);
        struct Page {
            std::string name;
            std::unique_ptr<QWidget> view;
        };
        std::vector<Page> pages;
        // The factory is called only for a selected name, so a page left out is never built.
        const auto add = [&](const char* name, auto make) {
            if (selection.includes(name)) pages.push_back({name, std::unique_ptr<QWidget>(overBackdrop(make(), size))});
        };
        const auto routed = [&](const ModuleID& id) {
            // The id is copied into the factory; the context is held by reference and must outlive
            // the call.
            return [&context, id] { return buildPage(PageRoute::of(id, {}), context); };
        };
        add("01-systemjunk-idle", routed(ModuleID::systemJunk));
        add("02-duplicates-idle", routed(ModuleID::duplicates));
        add("03-uninstaller", routed(ModuleID::uninstaller));
        add("04-optimization", routed(ModuleID::optimization));
        add("05-maintenance", routed(ModuleID::maintenance));
        add("06-privacy-idle", routed(ModuleID::privacy));
        add("07-spacemap", [] {
            auto* sunburst = new SunburstView({.drill = [](const DiskNode*) {}, .reveal = {}});
            sunburst->setNode(synthDiskTree(), {});
            return sunburst;
        });
        for (auto& page : pages) showOffscreen(*page.view);
        // Every page is shown before the first is drawn, and the scheme changes in the outer loop:
        // a full selection gives seven dark pictures, then seven light ones, such as
        // "07-spacemap-light.png".
        for (const bool dark : {true, false})
            for (auto& page : pages) {
                forceScheme(*page.view, dark);
                out.write(drawWidget(*page.view, 2), page.name + (dark ? "-dark.png" : "-light.png"));
            }
        pages.clear();
        // Deleting the pages can queue further deletions, and no event loop runs here to carry
        // them out. They are flushed while the model and context still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    restorer.restore();
    return out.finish(err, "rendered shots to ");
}

} // namespace ovra

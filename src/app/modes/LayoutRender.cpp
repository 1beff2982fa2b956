/*
 * Renders chosen parts of the window, and a sheet of design components, to PNG files in dark and
 * light. One local helper, sheet(), does the work for each picture: it checks the selection,
 * builds the view through the function it is given, shows it offscreen, draws it and destroys it.
 * All views share one live model, which has to outlive them, and the settings are put back after
 * that model is gone.
 */
#include "app/modes/LayoutRender.h"

#include "design/controls/OCard.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OLabel.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/cleaning/SmartScanHome.h"
#include "features/model/AppModel.h"
#include "features/model/PageContext.h"
#include "features/shell/SidebarView.h"
#include "infrastructure/OvraEnvironment.h"
#include "platform/settings/Defaults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ovra {

namespace {

// Returns a widget without a parent that the caller has to own; everything added below becomes its
// child through the layouts.
QWidget* componentSheet() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(16);

    // Holds the arguments of one icon tile, so that the row can be built in a loop in the order of
    // the array.
    struct Tile {
        const char* symbol;
        ODynColors colors;
        OIconTile::Options options;
    };
    const Tile shown[] = {
        {"cpu", {OColor::auroraBlue, OColor::auroraViolet}, {.size = 28, .flat = true}},
        {"memorychip", {OColor::accentTeal, OColor::auroraBlue}, {.size = 28, .flat = true}},
        {"thermometer.medium", {OColor::warning, OColor::accentPink}, {.size = 28, .flat = true}},
        {"internaldrive", OColor::brandGradientColors(), {.size = 52, .flat = false}},
    };
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(14);
    for (const auto& t : shown) tiles->addWidget(new OIconTile(t.symbol, t.colors, t.options), 0, Qt::AlignVCenter);
    tiles->addStretch(1);
    layout->addLayout(tiles);

    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new OIconTile("waveform.path.ecg", OColor::brandGradientColors(), {.size = 28, .flat = true}), 0,
                      Qt::AlignVCenter);
    QFont emphasis = OFont::captionEmphasis.font();
    emphasis.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    header->addWidget(new OLabel(QStringLiteral("HISTORY"), emphasis, OColor::textSecondary), 0, Qt::AlignVCenter);
    header->addStretch(1);
    rows->addLayout(header);
    rows->addWidget(
        new OLabel(QStringLiteral("扁平染色卡片头 · flat icon tile header"), OFont::caption.font(), OColor::textSecondary));
    layout->addWidget(new OCard({.padding = 16, .elevated = true}, content));
    // Takes up the spare height, so that the tiles and the card keep their natural size at the top
    // of the sheet.
    layout->addStretch(1);
    return column;
}

} // namespace

int LayoutRender::renderLayout(std::ostream& err, const RenderSelection& selection) {
    auto env = OvraEnvironment::live();
    SettingsRestorer restorer(env->defaults());
    const StillFrames still;
    RenderOutput out(RenderOutput::shotsFolder);
    {
        AppModel model(env);
        takeTwoReadings(model);
        // Holds a plain pointer to the model, so the context and the pages made from it must stay
        // within this block.
        const PageContext context{.env = env, .settings = env->defaults(), .app = &model};
        const auto sheet = [&](const std::string& name, bool dark, QSize size, auto make) {
            // Checked before make() runs, so a sheet that was not selected costs no view.
            if (!selection.includes(name)) return;
            std::unique_ptr<QWidget> view(make(size));
            // Size and scheme are set before the view is shown, so that its first layout already
            // has both.
            view->setFixedSize(size);
            forceScheme(*view, dark);
            showOffscreen(*view);
            // The scheme ends the file name: "layout-home" in dark becomes "layout-home-dark.png".
            out.write(drawWidget(*view, 2), name + (dark ? "-dark.png" : "-light.png"));
            view.reset();
            // Objects released with deleteLater() would otherwise wait for an event loop. Sending
            // these events now deletes them before the next sheet is built and while the model
            // they may refer to still exists.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        // Ignores the size it is passed, since sheet() fixes the view's size itself.
        const auto sidebar = [&](QSize) { return static_cast<QWidget*>(new SidebarView(model, false)); };
        const auto home = [&](QSize size) { return overBackdrop(makeSmartScanPage(context), size); };
        // The window's sheet is as tall as the window opens; its sidebar scrolls there as it
        // does in the window.
        const auto full = [&](QSize size) {
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            auto* side = new SidebarView(model, true);
            side->setFixedWidth(sidebarWidth);
            layout->addWidget(side);
            // The page gets what the sidebar leaves over: the sheet's 1180 points less
            // sidebarWidth, at full height.
            layout->addWidget(overBackdrop(makeSmartScanPage(context), {size.width() - sidebarWidth, size.height()}));
            return row;
        };
        // The sidebar's own sheet shows its whole list, which the window scrolls: it grows past
        // the window's height when the list needs it, and says so.
        const int sidebarHeight = [&] {
            SidebarView probe(model, false);
            // Polishing applies the style and fonts first; a size hint taken before that could be
            // measured with other fonts.
            probe.ensurePolished();
            // Never shorter than the window: with a window of 700, a list of 640 gives 700 and a
            // list of 820 gives 820.
            return std::max(windowHeight, probe.sizeHint().height());
        }();
        for (const bool dark : {true, false}) {
            sheet("layout-sidebar", dark, {sidebarWidth, sidebarHeight}, sidebar);
            sheet("layout-home", dark, {900, windowHeight}, home);
            sheet("layout-full", dark, {1180, windowHeight}, full);
        }
        // Stands outside the loop, so the note appears once and not once per scheme, and only when
        // that sheet was selected.
        if (sidebarHeight > windowHeight && selection.includes("layout-sidebar"))
            err << "layout-sidebar is " << sidebarHeight << " pt tall, the window " << windowHeight
                << ": the sheet shows the whole list, which the window scrolls\n";
        for (const bool dark : {true, false})
            sheet("layout-components", dark, {520, 300}, [](QSize size) { return overBackdrop(componentSheet(), size); });
    }
    // Runs after the block has destroyed the model and the views, so nothing they do to the
    // settings can follow the restore.
    restorer.restore();
    return out.finish(err, "layout rendered to ");
}

} // namespace ovra

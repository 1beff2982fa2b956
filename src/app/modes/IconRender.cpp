/*
 * Renders artwork to PNG files through RenderOutput, whose finish() gives each mode its exit
 * status. The panel mode fills a live model with fixed figures and draws each panel inside a
 * padded frame. The glyph mode draws each glyph from its layout, joins the glyphs into strips over
 * grey and writes one file per strip. Sample data comes from fixed formulas, so the figures shown
 * are the same on each run.
 */
#include "app/modes/IconRender.h"

#include "app/modes/RenderSupport.h"
#include "design/symbols/OAppIcon.h"
#include "design/tokens/OColor.h"
#include "features/menubar/MenuBarGlyph.h"
#include "features/menubar/MenuBarView.h"
#include "features/menubar/MenuMetricPanel.h"
#include "features/model/AppModel.h"
#include "infrastructure/OvraEnvironment.h"
#include "platform/settings/Defaults.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace ovra {

namespace {

// A panel padded by 8 points on the surface colour, in the dark scheme.
class PanelFrame : public QWidget {
public:
    // The layout makes the frame the panel's parent, so the panel is deleted together with the
    // frame.
    explicit PanelFrame(QWidget* panel) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(panel);
        forceScheme(*this, true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), OColor::surface.resolve(true));
    }
};

// Pixels per point in the glyph strips; the glyph images and the strip must share it, or the
// glyphs would be resampled.
constexpr double kStripScale = 3;

// A glyph drawn from its layout at the strips' scale (sharper than scaling the tray image).
GlyphImage drawGlyph(const GlyphRequest& request) {
    const auto layout = MenuBarGlyph::view(request);
    // Rounds up so that no part of a pixel is cut off. The 1e-9 absorbs floating-point noise:
    // 66.0000000001 stays 66 instead of becoming 67.
    const int w = static_cast<int>(std::ceil(layout.size.width() * kStripScale - 1e-9));
    const int h = static_cast<int>(std::ceil(layout.size.height() * kStripScale - 1e-9));
    if (w <= 0 || h <= 0) return {};
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that drawing is in points and the layout needs no scaling
    // of its own.
    image.setDevicePixelRatio(kStripScale);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is copied into the result.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paintGlyph(p, layout, MenuBarGlyph::chipFor(request), request.dark);
    }
    // The flag is true for a monochrome glyph, which the caller tints afterwards; a coloured one
    // keeps its own colours.
    return {image, !request.colored};
}

// The glyphs in a row, `spacing` apart, centred vertically, padded and over an opaque grey.
QImage strip(const std::vector<GlyphImage>& glyphs, double spacing, double padX, double padY, double grey) {
    double width = 2 * padX, height = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        // The gap is added before each glyph but the first: four glyphs at spacing 18 get three
        // gaps, 54 points, on top of the padding at both ends.
        width += glyphs[i].pointSize().width() + (i ? spacing : 0);
        height = std::max(height, glyphs[i].pointSize().height());
    }
    height += 2 * padY;
    QImage image(
        QSize(static_cast<int>(std::ceil(width * kStripScale - 1e-9)), static_cast<int>(std::ceil(height * kStripScale - 1e-9))),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kStripScale);
    image.fill(QColor::fromRgbF(static_cast<float>(grey), static_cast<float>(grey), static_cast<float>(grey)));
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    double x = padX;
    for (const auto& glyph : glyphs) {
        const auto size = glyph.pointSize();
        // Centres each glyph on the full height, padding included: a 22-point glyph in a 30-point
        // strip starts at y = 4.
        p.drawImage(QPointF(x, (height - size.height()) / 2), glyph.image);
        x += size.width() + spacing;
    }
    return image;
}

} // namespace

// Swings around 0.4 and stays between 0.1 and 0.7, within the 0 to 1 range of a fraction.
std::vector<double> IconRender::glyphHistory() {
    std::vector<double> out;
    for (int i = 0; i < 16; ++i) out.push_back(0.4 + 0.3 * std::sin(0.6 * i));
    return out;
}

// The absolute value folds the sine upwards, so the series stays between 0.3 and 0.7 and touches
// its floor in sharp dips.
std::vector<double> IconRender::networkHistory() {
    std::vector<double> out;
    for (int i = 0; i < 16; ++i) out.push_back(0.3 + 0.4 * std::abs(std::sin(0.5 * i)));
    return out;
}

// Shares are fractions and rates are bytes per second. The amplitudes are chosen against the
// offsets so that no value goes below zero: CPU stays above 0.35 - 0.28 - 0.06 = 0.01 or at it,
// download at or above 30'000 and upload at or above 20'000. The peaks are set apart from the
// histories and lie above their highest values.
void IconRender::showSampleFigures(AppModel& model) {
    AppModel::FigureSample s;
    std::vector<double> cpu, mem, gpu, down, up;
    for (int n = 0; n < 44; ++n) {
        const double i = n;
        cpu.push_back(0.35 + 0.28 * std::sin(0.35 * i) + 0.06 * std::sin(1.7 * i));
        mem.push_back(0.72 + 0.07 * std::sin(0.3 * i));
        gpu.push_back(0.24 + 0.18 * std::abs(std::sin(0.4 * i)));
        down.push_back(250'000 + 220'000 * std::sin(0.5 * i));
        up.push_back(90'000 + 70'000 * std::sin(0.7 * i + 1));
    }
    s.cpuHistory = cpu;
    s.memHistory = mem;
    s.gpuHistory = gpu;
    s.netDownHistory = down;
    s.netUpHistory = up;
    s.cpuFreqP = 3228;
    s.cpuFreqE = 1050;
    s.netDownPeak = 4'820'000;
    s.netUpPeak = 1'240'000;
    s.sessionDownBytes = 1'820'000'000;
    s.sessionUpBytes = 214'000'000;
    NetworkInterfaceInfo wifi;
    wifi.id = "en0";
    wifi.displayName = "Wi-Fi (en0)";
    wifi.type = NetworkInterfaceInfo::Kind::wifi;
    wifi.isActive = true;
    wifi.ipv4 = "192.168.1.24";
    wifi.downBytesPerSec = 512'000;
    wifi.upBytesPerSec = 96'000;
    wifi.counted = true;
    s.networkInterfaces = std::vector<NetworkInterfaceInfo>{wifi};
    model.showFigures(s);
}

int IconRender::renderIcon(std::ostream& err) {
    RenderOutput out(RenderOutput::iconFolder);
    out.write(OAppIcon::render(1.0), "icon-master.png");
    return out.finish(err, "icon rendered to ", "/icon-master.png");
}

// The settings restorer is created before the model and restore() is called after the model's
// block has ended, so whatever the model changes in the settings while it lives or is torn down
// comes before the restore.
int IconRender::renderMenuBar(std::ostream& err) {
    RenderOutput out(RenderOutput::iconFolder);
    auto env = OvraEnvironment::live();
    SettingsRestorer restorer(env->defaults());
    const StillFrames still;
    {
        AppModel model(env);
        // The panels below list processes: read with the two readings, as while one is shown.
        const auto processes = model.watchProcesses();
        takeTwoReadings(model);
        // The fixed figures go in after the two real readings, so that they are the last figures
        // given to the model before the panels are drawn.
        showSampleFigures(model);
        // Takes over the view: the frame on the stack becomes its parent and deletes it on return,
        // before the next panel is built. The extra 16 is the frame's 8-point margin on the left
        // and right, which leaves the panel exactly `width`.
        const auto write = [&](QWidget* view, int width, const char* file) {
            PanelFrame frame(view);
            showOffscreen(frame);
            fitHeightToWidth(frame, width + 16);
            out.write(drawWidget(frame, 2), file);
        };
        write(new MenuBarView(model, {}), MenuBarView::panelWidth, "menubar-dark.png");
        write(new MenuMetricPanel(model, MenuMetric::cpu, {}), MenuMetricPanel::panelWidth, "mb-cpu.png");
        write(new MenuMetricPanel(model, MenuMetric::memory, {}), MenuMetricPanel::panelWidth, "mb-memory.png");
        write(new MenuMetricPanel(model, MenuMetric::network, {}), MenuMetricPanel::panelWidth, "mb-network.png");
    }
    restorer.restore();
    return out.finish(err, "menubar panels rendered to ");
}

int IconRender::renderGlyphs(std::ostream& err) {
    RenderOutput out(RenderOutput::iconFolder);
    const auto history = glyphHistory();
    const auto net = networkHistory();

    // Monochrome glyphs: template images shown in the panel's foreground.
    const auto plain = [&](bool dark, MenuBarStyle style, const char* file) {
        // The request comes by value, so each entry names only its metric and figures, and the
        // look shared by the strip is filled in here.
        const auto glyph = [&](GlyphRequest r) {
            r.style = style;
            r.colored = false;
            r.border = true;
            r.dark = dark;
            // White on the dark strip and black on the light one; the strip's grey below follows
            // the same flag.
            return drawGlyph(r).tinted(dark ? Qt::white : Qt::black);
        };
        const std::vector<GlyphImage> glyphs{
            glyph({.metric = GlyphMetric::cpu, .fraction = 0.62, .history = history}),
            glyph({.metric = GlyphMetric::memory, .fraction = 0.71, .history = history}),
            glyph({.metric = GlyphMetric::network, .history = net, .down = 1'250'000, .up = 386'000}),
            glyph({.metric = GlyphMetric::combined}),
        };
        out.write(strip(glyphs, 18, 18, 4, dark ? 0.15 : 0.96), file);
    };
    // Coloured glyphs in their own colours, network first and CPU last.
    const auto colored = [&](bool dark, MenuBarStyle style, const char* file) {
        // Same shared look as in the monochrome strips, but without tinting, which would paint
        // over the glyph's own colours.
        const auto glyph = [&](GlyphRequest r) {
            r.style = style;
            r.colored = true;
            r.border = true;
            r.dark = dark;
            return drawGlyph(r);
        };
        const std::vector<GlyphImage> glyphs{
            glyph({.metric = GlyphMetric::network, .history = net, .down = 1'250'000, .up = 386'000}),
            glyph({.metric = GlyphMetric::disk, .fraction = 0.39}),
            glyph({.metric = GlyphMetric::temperature, .celsius = 44.0}),
            glyph({.metric = GlyphMetric::gpu, .fraction = 0.26, .history = history}),
            glyph({.metric = GlyphMetric::memory, .fraction = 0.71, .history = history}),
            glyph({.metric = GlyphMetric::cpu, .fraction = 0.62, .history = history}),
        };
        out.write(strip(glyphs, 16, 18, 6, dark ? 0.16 : 0.95), file);
    };
    // Eight files in all: five monochrome strips, only one of them light, and three coloured ones.
    plain(true, MenuBarStyle::iconValue, "glyphs-dark.png");
    plain(false, MenuBarStyle::iconValue, "glyphs-light.png");
    plain(true, MenuBarStyle::valueOnly, "glyphs-valueonly.png");
    plain(true, MenuBarStyle::graph, "glyphs-graph.png");
    plain(true, MenuBarStyle::ring, "glyphs-ring.png");
    colored(true, MenuBarStyle::iconValue, "glyphs-colored-dark.png");
    colored(false, MenuBarStyle::iconValue, "glyphs-colored-light.png");
    colored(true, MenuBarStyle::rich, "glyphs-rich-dark.png");
    return out.finish(err, "glyphs rendered to ");
}

} // namespace ovra

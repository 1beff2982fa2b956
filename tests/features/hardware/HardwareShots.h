#pragma once
// Screenshots of a page on the app canvas, light and dark, into $OVRA_ARTIFACTS.
#include "design/controls/AppBackground.h"
#include "design/motion/OFrameClock.h"
#include "design/tokens/AppAppearance.h"
#include "testkit/Artifacts.h"

#include <QApplication>
#include <QImage>
#include <QVBoxLayout>

#include <cstdlib>

namespace ovra::test {

// The page on the canvas at `size`, drawn at rest; returns the images' paths.
inline QStringList shootLightAndDark(QWidget* page, QSize size, const QString& name) {
    AppBackground host;
    auto* l = new QVBoxLayout(&host);
    l->setContentsMargins(0, 0, 0, 0);
    QWidget* oldParent = page->parentWidget();
    l->addWidget(page);
    page->show();
    host.resize(size);
    host.show();
    QStringList paths;
    // Widgets shown on the way here (a show the layout queued, an entrance begun) take their
    // first frame well before the shots, so both shots catch them at rest.
    OFrameClock::pin(4970);
    for (int k = 0; k < 5; ++k) QApplication::processEvents();
    int i = 0;
    for (const auto a : {AppAppearance::light, AppAppearance::dark}) {
        OAppearance::setChoice(a);
        OFrameClock::pin(5000 + 10 * i++);
        for (int k = 0; k < 5; ++k) QApplication::processEvents();
        for (auto* ticker : host.findChildren<OTicker*>()) ticker->kick();
        for (int k = 0; k < 3; ++k) QApplication::processEvents();
        const QImage shot = host.grab().toImage();
        const QString path =
            ovra::test::artifactPath(QStringLiteral("%1-%2.png").arg(name, a == AppAppearance::dark ? "dark" : "light"));
        if (shot.save(path)) paths << path;
    }
    OFrameClock::pin(std::nullopt);
    OAppearance::setChoice(AppAppearance::system);
    page->hide();
    page->setParent(oldParent);
    return paths;
}

} // namespace ovra::test

// Scales the app icon's master drawing (the "--icon" render) down to the icon theme's sizes:
//   ovra-icon-sizes <icon-master.png> <output folder> <size>...
// writes <output folder>/<size>x<size>/apps/com.ovra.app.png for every size.
#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <icon-master.png> <output folder> <size>...\n", argv[0]);
        return 2;
    }
    const QImage master(QString::fromLocal8Bit(argv[1]));
    if (master.isNull() || master.width() != master.height()) {
        std::fprintf(stderr, "%s: %s is not a square image\n", argv[0], argv[1]);
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > master.width()) {
            std::fprintf(stderr, "%s: bad size %s\n", argv[0], argv[i]);
            return 1;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        // Area-averaged down-scaling keeps the tile's edge and corners smooth at small sizes.
        const QImage icon = master.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!QDir().mkpath(folder) || !icon.save(folder + QStringLiteral("/com.ovra.app.png"), "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(folder));
            return 1;
        }
    }
    return 0;
}

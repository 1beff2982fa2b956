/*
 * Opens a small window about one item and tries the richest body first: a picture, then the start
 * of the file as text, then a label with the name and facts. Both readers return null when they
 * can't show the file, which moves on to the next choice. Whichever body results gets its owner
 * only when it joins the dialog's layout.
 */
#include "features/spacemap/SpaceMapPreview.h"

#include "design/core/Localization.h"
#include "domain/ByteCount.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace ovra {

namespace {

constexpr int textBytes = 1024;
const QSize maxPicture(720, 540);

QWidget* pictureOf(const QString& file) {
    QImageReader reader(file);
    QImageReader::setAllocationLimit(128);  // megabytes; bounds what a crafted header can ask for
    if (!reader.canRead()) return nullptr;
    QSize size = reader.size();
    // Scaled while decoding, with the proportions kept: 4000 × 1000 becomes 720 × 180. Smaller
    // pictures keep their size.
    if (size.isValid() && (size.width() > maxPicture.width() || size.height() > maxPicture.height()))
        reader.setScaledSize(size.scaled(maxPicture, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) return nullptr;
    auto* label = new QLabel;
    label->setPixmap(QPixmap::fromImage(image));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget* textOf(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray head = f.read(textBytes);
    // A zero byte is taken as a sign of binary data; an empty file also falls through to the
    // facts.
    if (head.isEmpty() || head.contains('\0')) return nullptr;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(head);
    // The decoder keeps state, so a character cut off at the read limit is held back and does not
    // count as an error.
    if (decoder.hasError()) return nullptr;
    auto* edit = new QPlainTextEdit(text);
    edit->setReadOnly(true);
    edit->setMinimumSize(480, 320);
    return edit;
}

} // namespace

void showItemPreview(const std::filesystem::path& path, QWidget* parent) {
    const QString file = QString::fromStdString(path.string());
    const QFileInfo info(file);
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(info.fileName());
    auto* column = new QVBoxLayout(dialog);
    QWidget* body = nullptr;
    // Only a regular file is read, never through a link and never a device or pipe.
    if (info.isFile() && !info.isSymLink()) {
        body = pictureOf(file);
        if (!body) body = textOf(file);
    }
    if (!body) {
        // Matched by name only, so a link, device or pipe is not opened here either.
        const QString type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
        const QString facts = info.isFile() ? QString::fromStdString(formattedBytes(info.size())) + QStringLiteral(" · ") + type
                                            : type;
        auto* label = new QLabel(info.fileName() + QStringLiteral("\n") + facts);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumSize(320, 120);
        body = label;
    }
    column->addWidget(body);
    dialog->show();
}

} // namespace ovra

#include "features/kit/ItemPreview.h"

#include "design/OColor.h"
#include "design/OFont.h"
#include "design/core/Localization.h"
#include "domain/ByteCount.h"
#include "features/kit/FeatureLabel.h"
#include "platform/desktop/FileManagerReveal.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace ovra {

namespace {

// A regular file reached without following a link at the item itself.
bool isPlainFile(const QFileInfo& info) { return !info.isSymLink() && info.isFile(); }

} // namespace

ItemPreview::ItemPreview(std::filesystem::path path, QWidget* parent) : QWidget(parent, Qt::Window), path_(std::move(path)) {
    setObjectName(QStringLiteral("ItemPreview"));
    const QString file = QString::fromStdString(path_.string());
    const QFileInfo info(file);
    setWindowTitle(QString::fromStdString(path_.filename().string()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    if (isPlainFile(info)) {
        QImageReader reader(file);
        reader.setDecideFormatFromContent(true);
        if (reader.canRead()) {
            QSize size = reader.size();
            if (size.isValid() && (size.width() > pictureLimit || size.height() > pictureLimit))
                reader.setScaledSize(size.scaled(pictureLimit, pictureLimit, Qt::KeepAspectRatio));
            const QImage image = reader.read();
            if (!image.isNull()) {
                content_ = Content::picture;
                auto* picture = new QLabel(this);
                picture->setObjectName(QStringLiteral("previewPicture"));
                picture->setPixmap(QPixmap::fromImage(image.scaled(720, 540, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
                picture->setAlignment(Qt::AlignCenter);
                layout->addWidget(picture, 1);
            }
        }
        if (content_ == Content::summary && (mime.inherits(QStringLiteral("text/plain")) || info.size() == 0 ||
                                             mime.name().startsWith(QStringLiteral("text/")))) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray head = f.read(textLimit);
                if (!head.contains('\0')) {
                    content_ = Content::text;
                    text_ = QString::fromUtf8(head);
                    auto* view = new QPlainTextEdit(text_, this);
                    view->setObjectName(QStringLiteral("previewText"));
                    view->setReadOnly(true);
                    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
                    view->setFont(OFont::captionMono.font());
                    layout->addWidget(view, 1);
                }
            }
        }
    }
    auto* name =
        new FeatureLabel(QString::fromStdString(path_.filename().string()), OFont::headline.font(), OColor::textPrimary, this);
    name->setTextFormat(Qt::PlainText);
    layout->addWidget(name);
    const QString kind = info.isDir() ? oLoc(QStringLiteral("文件夹")) : mime.comment();
    const QString sizeText = info.isDir() ? QString() : QString::fromStdString(formattedBytes(info.size()));
    auto* details = new FeatureLabel(sizeText.isEmpty() ? kind : sizeText + QStringLiteral(" · ") + kind, OFont::caption.font(),
                                     OColor::textSecondary, this);
    details->setTextFormat(Qt::PlainText);
    layout->addWidget(details);
    auto* where = new FeatureLabel(file, OFont::caption.font(), OColor::textTertiary, this);
    where->setTextFormat(Qt::PlainText);
    where->setWordWrap(true);
    layout->addWidget(where);
    resize(content_ == Content::summary ? QSize(420, 160) : QSize(760, 620));
}

ItemPreview* ItemPreview::show(const std::filesystem::path& path, QWidget* anchor) {
    auto* window = new ItemPreview(path, anchor ? anchor->window() : nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->QWidget::show();
    return window;
}

void revealItem(const std::filesystem::path& path) { revealInFileManager(path); }

} // namespace ovra

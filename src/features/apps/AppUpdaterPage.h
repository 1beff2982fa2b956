#pragma once
// The app updates page: the header with the number of apps that carry an update feed and
// the check button (a spinner while checking), then the idle panel, the check's progress,
// one card per newer version or the up-to-date panel. GUI thread only.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QAbstractButton;

namespace ovra {

class AppUpdaterModel;
class OHeaderBar;
struct PageContext;

class AppUpdaterPage : public QWidget {
    Q_OBJECT
public:
    using OpenLocation = std::function<void(const std::string&)>;
    enum class Content { idle, checking, results, upToDate };

    // `open` hands a download location to the desktop; empty: the desktop's default handler.
    AppUpdaterPage(std::shared_ptr<AppUpdaterModel> model, OpenLocation open = {}, QWidget* parent = nullptr);
    ~AppUpdaterPage() override;

    AppUpdaterModel& model() const { return *model_; }
    Content content() const { return content_; }
    QString subtitle() const;
    QAbstractButton* checkButton() const { return check_; }
    bool spinning() const;
    // The result cards' texts ("name|current → latest"), in order.
    QStringList cardTexts() const;
    QList<QAbstractButton*> downloadButtons() const;
    QWidget* contentWidget() const { return contentWidget_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    QWidget* buildContent();

    std::shared_ptr<AppUpdaterModel> model_;
    OpenLocation open_;
    OHeaderBar* header_ = nullptr;
    QAbstractButton* check_ = nullptr;
    QWidget* spinner_ = nullptr;
    QWidget* contentWidget_ = nullptr;
    Content content_ = Content::idle;
    QString shownKey_;
};

QWidget* makeAppUpdaterPage(const PageContext& context);

} // namespace ovra

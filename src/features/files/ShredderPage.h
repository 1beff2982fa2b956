#pragma once
// The shredder page: files and folders added with a button or dropped onto the page, listed
// with their total size under a permanent notice about solid-state disks; an explicit
// irreversible-action confirmation; then a completion panel or the items that failed. While a
// shred runs the bar shows how far it got and offers to stop. All state is the model's.
#include "features/kit/ConfirmationTexts.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace ovra {

class ConfirmationDialog;

class OLabel;
class OButton;
class ShredderModel;
struct PageContext;

// The page over the app's services, for the shredder route; nullptr without services.
QWidget* makeShredderPage(const PageContext& context);

class ShredderPage : public QWidget {
    Q_OBJECT
public:
    using Confirmation = ConfirmationTexts;
    static Confirmation confirmation(const ShredderModel& model);

    explicit ShredderPage(std::shared_ptr<ShredderModel> model, QWidget* parent = nullptr);
    ~ShredderPage() override;

    const std::shared_ptr<ShredderModel>& model() const { return model_; }

    // The shred button's press: opens the confirmation, nothing else.
    void requestShred();

    OButton* addButton() const { return add_; }
    QWidget* notice() const { return notice_; }
    QWidget* content() const; // objectName: fileList, completionView, resultView or idleView
    QList<QWidget*> rows() const;
    QWidget* actionBar() const;
    OButton* shredButton() const;
    OButton* cancelButton() const;
    QWidget* workingSpinner() const;
    OLabel* progressLabel() const;
    ConfirmationDialog* confirmDialog() const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refreshContent();
    void refreshActionBar();
    void refreshProgress();

    std::shared_ptr<ShredderModel> model_;
    OButton* add_ = nullptr;
    QWidget* notice_ = nullptr;
    QVBoxLayout* contentHost_ = nullptr;
    QVBoxLayout* actionHost_ = nullptr;
    QPointer<QWidget> content_;
    QPointer<QWidget> actionBar_;
    QPointer<OButton> shredButton_;
    QPointer<OButton> cancelButton_;
    QPointer<QWidget> spinner_;
    QPointer<OLabel> progressLabel_;
    QPointer<ConfirmationDialog> confirm_;
};

} // namespace ovra

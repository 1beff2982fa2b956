#pragma once
// The uninstaller page: the installed apps with their sizes and a search field on the left; on
// the right the picked app with its related files as a checklist and the removal bar, or the
// result of the last removal, or a prompt. Removing always asks first. All state is the model's.
#include "features/kit/ConfirmationTexts.h"
#include "infrastructure/system/InstalledApp.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLineEdit;
class QVBoxLayout;

namespace ovra {

class ConfirmationDialog;

class AppRow;
class OButton;
class OCheckbox;
class OHeaderBar;
class PageScrollArea;
class TargetRow;
class UninstallerModel;
struct PageContext;

// The page over the app's services, for the uninstaller route; nullptr without services.
QWidget* makeUninstallerPage(const PageContext& context);

class UninstallerPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int listWidth = 330;

    using Confirmation = ConfirmationTexts;
    static Confirmation confirmation(const UninstallerModel& model);
    // The line under the app's identifier: which items its last removal left and why; else, for
    // a system app, what it is, and how it can be removed when not from here, or why its removal
    // failed. Otherwise empty (and hidden).
    static QString noticeText(const UninstallerModel& model);

    explicit UninstallerPage(std::shared_ptr<UninstallerModel> model, QWidget* parent = nullptr);
    ~UninstallerPage() override;

    const std::shared_ptr<UninstallerModel>& model() const { return model_; }

    // The removal button's press: opens the confirmation.
    void requestUninstall();

    OHeaderBar* header() const { return header_; }
    QLineEdit* searchField() const { return search_; }
    QList<AppRow*> appRows() const;
    QList<TargetRow*> targetRows() const;
    QWidget* detail() const; // objectName: appDetail, completionView or promptView
    OCheckbox* allCheckbox() const;
    OButton* uninstallButton() const;
    QWidget* workingSpinner() const;
    ConfirmationDialog* confirmDialog() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshHeader();
    void refreshList();
    void refreshDetail();
    void refreshTargets();
    void refreshChecks();
    void refreshActionBar();
    QWidget* makeAppDetail();
    QIcon iconOf(const InstalledApp& app);

    std::shared_ptr<UninstallerModel> model_;
    OHeaderBar* header_ = nullptr;
    QWidget* headerSpinner_ = nullptr;
    QLineEdit* search_ = nullptr;
    PageScrollArea* listScroll_ = nullptr;
    QVBoxLayout* detailHost_ = nullptr;
    QPointer<QWidget> detail_;
    QString detailKey_;
    QPointer<QWidget> targetsHolder_;
    QPointer<QWidget> targetHeaderText_;
    QPointer<QWidget> notice_;
    QPointer<OCheckbox> allCheck_;
    QPointer<QVBoxLayout> actionHost_;
    QPointer<QWidget> actionBar_;
    QPointer<OButton> uninstallButton_;
    QPointer<QWidget> spinner_;
    QPointer<ConfirmationDialog> confirm_;
    QHash<QString, QIcon> icons_;
};

} // namespace ovra

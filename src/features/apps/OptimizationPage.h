#pragma once
// The optimisation page: under one header with a tab switch, the running apps (selection
// bar, one card per app with its memory and a quit button, the completion panel of a batch
// quit) and the startup items (one card per item with its switch, or its badge and reveal
// button for a system item), and the alert of a switch that returned a warning. GUI thread only.
#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace ovra {

class NoticeDialog;
class OCheckbox;
class OSegmented;
class OptimizationModel;
class TaskCompletionView;
struct PageContext;

class OptimizationPage : public QWidget {
    Q_OBJECT
public:
    explicit OptimizationPage(std::shared_ptr<OptimizationModel> model, QWidget* parent = nullptr);
    ~OptimizationPage() override;

    OptimizationModel& model() const { return *model_; }
    OSegmented* tabSwitch() const { return tabs_; }
    TaskCompletionView* completion() const { return completion_; }
    NoticeDialog* warningAlert() const;
    // The list's widgets by object name: "appCard", "agentCard", "quitButton", "batchQuitButton",
    // "selectAll", "appCheckbox", "agentSwitch", "revealButton", "emptyText".
    template <class T = QWidget>
    QList<T*> find(const QString& name) const {
        return listHolder_ ? listHolder_->findChildren<T*>(name) : QList<T*>();
    }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void rebuildList();
    void refreshSelection();
    QWidget* runningSection();
    QWidget* startupSection();

    std::shared_ptr<OptimizationModel> model_;
    OSegmented* tabs_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* listHolder_ = nullptr;
    TaskCompletionView* completion_ = nullptr;
    QPointer<NoticeDialog> alert_;
    QString listKey_;
};

QWidget* makeOptimizationPage(const PageContext& context);

} // namespace ovra

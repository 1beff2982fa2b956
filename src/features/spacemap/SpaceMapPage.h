#pragma once
// The space view page: scans a folder into a size tree and draws the part looked at as rings or
// blocks, with breadcrumb chips for the way back up. Only reads the disk. GUI thread only.
#include "features/spacemap/SpaceMapModel.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace ovra {

class Defaults;
class OHeaderBar;
class OScanOrb;
class OSegmented;
class SunburstView;
class TreemapView;

class SpaceMapPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        SpaceMapModel::ScanFunction scan;
        SpaceMapModel::Options model;
        std::shared_ptr<Defaults> settings;                                  // "ovra.spacemap.viz"
        std::function<void(const std::filesystem::path&)> reveal;            // show in the file manager
        std::function<void(const std::filesystem::path&, QWidget*)> preview; // read-only preview
    };

    explicit SpaceMapPage(Options options, QWidget* parent = nullptr);
    ~SpaceMapPage() override;

    SpaceMapModel& model() { return *model_; }
    // The stored chart kind: "blocks" shows the treemap, anything else the rings.
    QString viz() const;
    void setViz(const QString& value);

    SunburstView* sunburst() const { return sunburst_; }
    TreemapView* treemap() const { return treemap_; }
    OHeaderBar* header() const { return header_; }
    QWidget* breadcrumbRow() const { return crumbScroll_; }
    QList<QAbstractButton*> chips() const;
    QWidget* content() const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    void rebuildChips();
    void applyColors();
    void drill(const DiskNode* node);

    Options options_;
    std::unique_ptr<SpaceMapModel> model_;
    OHeaderBar* header_ = nullptr;
    QWidget* actions_ = nullptr;
    OSegmented* vizPicker_ = nullptr;
    QWidget* crumbScroll_ = nullptr;
    QWidget* crumbs_ = nullptr;
    QHBoxLayout* crumbLayout_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QWidget* idle_ = nullptr;
    QWidget* scanning_ = nullptr;
    QStackedWidget* charts_ = nullptr;
    QWidget* treemapHolder_ = nullptr;
    SunburstView* sunburst_ = nullptr;
    TreemapView* treemap_ = nullptr;
    OScanOrb* orb_ = nullptr;
    QWidget* pill_ = nullptr;
    QList<QAbstractButton*> chipList_;
    QList<QLabel*> primaryLabels_, secondaryLabels_;
    std::vector<std::string> shownPath_; // ids of the chips shown, to rebuild only on change
};

} // namespace ovra

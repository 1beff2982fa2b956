/*
 * Builds the monitor page's widgets once and then swaps a single child, the page of the selected
 * tab. A click on the tab bar goes to the view model's setTab(), and its tabChanged comes back
 * here to move the selection and rebuild the page, so the model alone decides which tab is shown.
 * The model's other signals end in a refresh of the current page when its tab uses that data.
 * Showing and hiding the widget starts and stops the model's live work.
 */
#include "features/monitor/MonitorView.h"

#include "design/controls/OHeaderBar.h"
#include "design/controls/OLabel.h"
#include "design/locale/Localization.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/kit/PageScrollArea.h"
#include "features/monitor/MonitorCard.h"
#include "features/monitor/MonitorTabs.h"
#include "features/monitor/PulseDot.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace ovra {

namespace {

QWidget* liveBadge() {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    // The dot's square leaves room for its pulse ring: 8 pt from the dot itself to the text.
    auto* dot = new PulseDot(OColor::success, 7, w);
    // The ring room on one side of the dot is (width - 7) / 2 and already counts towards the 8 pt
    // gap. A dot widget 15 wide would bring 4 of its own, leaving a spacing of 4; max() keeps a
    // wide ring from making the spacing negative.
    row->setSpacing(std::max(0, 8 - (dot->width() - 7) / 2));
    row->addWidget(dot);
    QFont f = OFontToken{10, QFont::Bold}.font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    row->addWidget(new OLabel(QStringLiteral("LIVE"), f, OColor::success, w));
    return w;
}

} // namespace

// Construction takes no engine lease; that waits for the first showEvent().
MonitorView::MonitorView(MonitorServices services, MonitorTab initialTab, QWidget* parent)
    : QWidget(parent), vm_(std::make_unique<MonitorViewModel>(std::move(services), initialTab)) {
    setObjectName(QStringLiteral("MonitorView"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new OHeaderBar(oLoc(QStringLiteral("系统监视")), oLoc(QStringLiteral("实时刷新 · 每秒")), liveBadge(), this));

    std::vector<OSegmented::Segment> tabs;
    // Segments are added in allCases order, and both the initial selection and setSelected() pass
    // the enum's integer value, so each tab's value must equal its position in allCases.
    for (const auto t : MonitorTabInfo::allCases) {
        const auto raw = MonitorTabInfo::rawValue(t);
        tabs.push_back({MonitorTabInfo::title(t), {}, QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()))});
    }
    tabBar_ = new OSegmented(std::move(tabs), static_cast<int>(initialTab), monitorSegments(OSegmented::Sizing::stretch));
    connect(tabBar_, &OSegmented::changed, this,
            [this](int i) { vm_->setTab(MonitorTabInfo::allCases[static_cast<std::size_t>(i)]); });
    tabBar_->setObjectName(QStringLiteral("monitorTabs"));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(24, 0, 24, 8);
    bar->addWidget(tabBar_);
    col->addLayout(bar);

    scroll_ = new PageScrollArea(nullptr, this);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The app's canvas shows through the scroll area.
    QPalette clear = scroll_->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    scroll_->setPalette(clear);
    scroll_->viewport()->setPalette(clear);
    content_ = new QWidget;
    content_->setPalette(clear);
    content_->setAutoFillBackground(false);
    auto* inner = new QVBoxLayout(content_);
    // The sides and bottom give up shadowRoom from the 24 margin; the top keeps all of it.
    const int m = 24 - MonitorTabPage::shadowRoom;
    inner->setContentsMargins(m, 24, m, m);
    inner->setSpacing(12);
    // The stretch stays last because rebuildTab() inserts the page at index 0, which holds a short
    // page at the top.
    inner->addStretch(1);
    scroll_->setWidget(content_);
    col->addWidget(scroll_, 1);

    // Needs content_ and its layout, so it comes after both are set up.
    rebuildTab();
    connect(vm_.get(), &MonitorViewModel::tabChanged, this, [this] {
        // The tab can also be changed through model(), so the bar is set here too. Should that
        // report a change in turn, setTab() returns early on the equal tab.
        tabBar_->setSelected(static_cast<int>(vm_->tab()));
        rebuildTab();
    });
    connect(vm_.get(), &MonitorViewModel::engineChanged, this, [this] { refreshIf(true); });
    connect(vm_.get(), &MonitorViewModel::processesChanged, this,
            [this] { refreshIf(MonitorViewModel::listsProcesses(vm_->tab())); });
    connect(vm_.get(), &MonitorViewModel::infoChanged, this, [this] { refreshIf(true); });
    connect(vm_.get(), &MonitorViewModel::tempsChanged, this, [this] { refreshIf(vm_->tab() == MonitorTab::cpu); });
    connect(vm_.get(), &MonitorViewModel::coreVizChanged, this, [this] { refreshIf(vm_->tab() == MonitorTab::cpu); });
    connect(vm_.get(), &MonitorViewModel::historyRangeChanged, this, [this] { refreshIf(vm_->tab() == MonitorTab::overview); });
    connect(vm_.get(), &MonitorViewModel::networkChanged, this, [this] { refreshIf(vm_->tab() == MonitorTab::network); });
}

// vm_ is destroyed with the members, before the QWidget base deletes the child page, so a page's
// destructor must not use the model.
MonitorView::~MonitorView() = default;

// Deletes the old page at once, so a pointer obtained from tabPage() is dead after a tab change.
void MonitorView::rebuildTab() {
    auto* inner = static_cast<QVBoxLayout*>(content_->layout());
    if (page_) {
        inner->removeWidget(page_);
        delete page_;
    }
    page_ = makeMonitorTabPage(vm_->tab(), *vm_, content_);
    inner->insertWidget(0, page_);
}

void MonitorView::refreshIf(bool relevant) {
    // A hidden page draws nothing; it is brought up to date when shown again.
    if (relevant && page_ && isVisible()) page_->refresh();
}

void MonitorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    vm_->appear();
    // Catches up on the signals refreshIf() dropped while the page was hidden.
    if (page_) page_->refresh();
}

void MonitorView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    vm_->disappear();
}

} // namespace ovra

// The window's widget tree. For now only the workspace switch: the tab bar
// and the stack of the four workspace pages.
#include "desktop/window/main_window.h"

#include "core/translation.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>

namespace tovrin::desktop {

void MainWindow::buildUi() {
    auto* root = new QWidget(this);
    root->setObjectName(QStringLiteral("centralRoot"));
    auto* layout = new QVBoxLayout(root);

    auto* tabs = new QTabBar(root);
    tabs->setObjectName(QStringLiteral("workspaceTabs"));
    tabs->setAccessibleName(tr("工作区"));
    for (const QString& label : {tr("通道配置"), tr("实时测量"), tr("标定换算"), tr("回放分析")}) {
        tabs->setTabToolTip(tabs->addTab(label), label);
    }
    tabs->setCurrentIndex(kLiveTab);

    auto* pages = new QStackedWidget(root);
    pages->setObjectName(QStringLiteral("workspaces"));
    for (int page = 0; page < static_cast<int>(kPageOfTab.size()); ++page) {
        pages->addWidget(new QWidget(pages));
    }
    layout->addWidget(tabs);
    layout->addWidget(pages, 1);
    setCentralWidget(root);

    parts_.workspaceTabs = tabs;
    parts_.workspaces = pages;
    connect(tabs, &QTabBar::currentChanged, this, [pages](int tab) { pages->setCurrentIndex(pageOfTab(tab)); });
    connect(pages, &QStackedWidget::currentChanged, this, &MainWindow::pageShown);
    pages->setCurrentIndex(pageOfTab(tabs->currentIndex()));
}

} // namespace tovrin::desktop

#pragma once

// The four workspaces: tabs of "workspaceTabs" and pages of the stack
// "workspaces" are numbered differently. Tabs: 0 通道配置, 1 实时测量,
// 2 标定换算, 3 回放分析. Pages: 0 configuration, 1 calibration, 2 live,
// 3 replay.

#include <array>

namespace tovrin::desktop {

enum WorkspacePage : int {
    kConfigurationPage = 0,
    kCalibrationPage = 1,
    kLivePage = 2,
    kReplayPage = 3,
};

inline constexpr int kWorkspaceCount = 4;

// The stack page each tab shows; the one table every tab-to-page mapping
// uses.
inline constexpr std::array<int, kWorkspaceCount> kPageOfTab{kConfigurationPage, kLivePage, kCalibrationPage,
                                                             kReplayPage};

// The tab the window starts on: live measurement.
inline constexpr int kStartTab = 1;

// The page of tab, or -1 for a tab outside 0..3.
constexpr int pageOfTab(int tab) {
    return tab >= 0 && tab < kWorkspaceCount ? kPageOfTab[tab] : -1;
}

} // namespace tovrin::desktop

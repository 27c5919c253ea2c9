#pragma once

// The three numberings of the window's workspaces, written once.
//   tabs of "workspaceTabs":   0 通道配置, 1 实时测量, 2 标定换算, 3 回放分析
//   pages of "workspaces":     0 configuration, 1 calibration, 2 live, 3 replay
//   workspace numbers (the command line and the self-tests):
//                              0 configuration, 1 live, 2 replay, 3 calibration

#include <array>
#include <cstddef>

namespace tovrin::desktop {

inline constexpr std::array<int, 4> kPageOfTab{0, 2, 1, 3};
inline constexpr std::array<int, 4> kTabOfWorkspace{0, 1, 3, 2};

inline constexpr int kConfigurationPage = 0;
inline constexpr int kCalibrationPage = 1;
inline constexpr int kLivePage = 2;
inline constexpr int kReplayPage = 3;

inline constexpr int kLiveTab = 1;
inline constexpr int kReplayTab = 3;

enum class Workspace : int { Configuration = 0, Live = 1, Replay = 2, Calibration = 3 };

// The stack page of a tab; -1 for an index outside the tab bar.
constexpr int pageOfTab(int tab) {
    return tab >= 0 && static_cast<std::size_t>(tab) < kPageOfTab.size() ? kPageOfTab[static_cast<std::size_t>(tab)]
                                                                          : -1;
}

// The tab of a workspace number; -1 for a number that names none.
constexpr int tabOfWorkspace(int workspace) {
    return workspace >= 0 && static_cast<std::size_t>(workspace) < kTabOfWorkspace.size()
               ? kTabOfWorkspace[static_cast<std::size_t>(workspace)]
               : -1;
}

} // namespace tovrin::desktop

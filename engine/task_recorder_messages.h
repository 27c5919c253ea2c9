#pragma once

// The texts a task recorder reports; the interface translates them from the
// catalogue when it shows them.

namespace tovrin::task_messages {

inline constexpr const char* kBusy = "已有记录或采集任务正在运行。";
inline constexpr const char* kInvalidSettings = "采集任务的输出文件夹、文件名、通道或记录配置无效。";
inline constexpr const char* kUnknownChannel = "采集任务包含未知通道。";
inline constexpr const char* kInvalidDuration = "采集时长无效。";
inline constexpr const char* kNoSamplesInWindow = "记录时间窗口内没有收到样本。";
inline constexpr const char* kChannelsShortAtWindowEnd = "记录时间窗口结束时，仍有已选通道未收到足够数据。";
inline constexpr const char* kStoppedIncomplete = "采集任务已停止，当前记录未完成。";
inline constexpr const char* kInvalidTrigger = "触发设置无效。";
inline constexpr const char* kInvalidEndConditions = "结束条件设置无效。";
inline constexpr const char* kPreTriggerBufferTooSmall =
    "触发前缓冲区不足，请缩短触发前时长或保持时间，或减少记录通道。";
// At the start: %1 is the longest pre-trigger time in seconds.
inline constexpr const char* kPreTriggerLongest =
    "触发前缓冲区不足：以所选通道和保持时间，触发前时长最长为 %1 秒。请缩短触发前时长或保持时间，或减少记录通道。";
inline constexpr const char* kPreTriggerDataMissing = "未收到所有已选通道的触发前数据。";

} // namespace tovrin::task_messages

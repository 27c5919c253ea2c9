/*
 * Shows the live state of the acquisition in the panel: editing controls are enabled only while
 * the controller is idle, and each row's status cell gets a notice, the last value or a waiting
 * text. refreshStatus drives both from the controller. Rows are matched to the snapshot's channels
 * by id, and translated notices are cached between refreshes.
 */
#include "desktop/panels/math_panel.h"

#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"

#include <QScopedValueRollback>
#include <QTableWidget>

#include <string_view>

namespace tovrin::desktop {

namespace {

// Notices seen in a run are few; the cache is only emptied if it grows.
constexpr std::size_t kMaxCachedNotices = 64;

// A fixed text translated at most once per refresh.
class LazyText {
public:
    // Only the pointer is kept, so the source must outlive the object, as a string literal does.
    explicit LazyText(const char* source) : source_(source) {}
    const QString& get() {
        if (text_.isNull()) {
            text_ = tr(source_);
        }
        return text_;
    }

private:
    const char* source_;
    QString text_;
};

} // namespace

void MathPanel::refreshStatus() {
    showEditable(controller_->isIdle());
    refreshStatusColumn(controller_->snapshot());
}

void MathPanel::showEditable(bool idle) {
    for (QWidget* control : editingControls_) {
        // WA_ForceDisabled is what setEnabled(false) sets on the widget itself.
        if (control->testAttribute(Qt::WA_ForceDisabled) == idle) {
            // Reached only when the control's own state differs from the wanted one. isEnabled
            // would not do for the test, since it is also false under a disabled parent.
            control->setEnabled(idle);
        }
    }
}

void MathPanel::refreshStatusColumn(const AcquisitionSnapshot& snapshot) {
    const int rows = table_->rowCount();
    if (rows == 0) {
        return;
    }
    // The rows by id, then one pass over the snapshot.
    std::vector<std::string> ids(static_cast<std::size_t>(rows));
    // The keys are views into the strings of ids, which therefore must not be resized or changed
    // while the map is in use.
    std::unordered_map<std::string_view, int> rowById;
    rowById.reserve(ids.size());
    for (int row = 0; row < rows; ++row) {
        ids[static_cast<std::size_t>(row)] = rowId(row).toStdString();
        rowById.emplace(ids[static_cast<std::size_t>(row)], row);
    }
    std::vector<const ChannelLiveStatus*> statuses(static_cast<std::size_t>(rows), nullptr);
    for (const ChannelLiveStatus& status : snapshot.channels) {
        const auto found = rowById.find(status.id);
        if (found != rowById.end()) {
            // Points into the snapshot, which the caller keeps alive for the whole call.
            statuses[static_cast<std::size_t>(found->second)] = &status;
        }
    }

    LazyText notApplied("未应用/未启用");
    LazyText waiting("等待采集");
    const QScopedValueRollback guard(updating_, true);
    for (int row = 0; row < rows; ++row) {
        const ChannelLiveStatus* status = statuses[static_cast<std::size_t>(row)];
        QString text;
        if (status == nullptr) {
            text = notApplied.get();
        } else if (!status->notice.empty()) {
            // A notice takes precedence over a value, even when samples have arrived.
            text = noticeText(status->notice);
        } else if (status->samples != 0) {
            text = QString::number(status->lastValue, 'g', 8);
        } else {
            text = waiting.get();
        }
        QTableWidgetItem* item = table_->item(row, StatusColumn);
        // Unchanged cells are left alone, which spares change signals and repaints on each
        // refresh.
        if (item != nullptr && item->text() != text) {
            item->setText(text);
        }
    }
}

QString MathPanel::noticeText(const std::string& notice) {
    const auto found = noticeTexts_.find(notice);
    if (found != noticeTexts_.end()) {
        return found->second;
    }
    if (noticeTexts_.size() >= kMaxCachedNotices) {
        // The whole cache goes at once: the 65th distinct notice leaves itself as the only entry.
        noticeTexts_.clear();
    }
    return noticeTexts_.emplace(notice, translateRuntimeText(QString::fromStdString(notice))).first->second;
}

} // namespace tovrin::desktop

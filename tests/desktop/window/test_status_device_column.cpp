// The status table's device column through the window: on the live page of
// the multi-device simulator and on the replay page of a recording of it,
// in each language and at each window size, every device name shows whole
// on one line, neither wrapped nor cut.
#include "styled_window.h"

#include "desktop/panels/channel_model.h"

#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// The device cells whose name is wider than the room the cell gives its
// text, one line each.
QStringList cutDeviceNames(const QTableView& table) {
    QStringList cut;
    const QAbstractItemModel& model = *table.model();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, ChannelModel::DeviceColumn);
        QStyleOptionViewItem option;
        option.initFrom(&table);
        option.widget = &table;
        option.font = table.font();
        option.rect = table.visualRect(index);
        option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::WrapText;
        option.text = index.data().toString();
        const QStyle* style = table.style();
        const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &option, &table);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, &table) + 1;
        const int needed = QFontMetrics(option.font).horizontalAdvance(option.text);
        if (needed > room.width() - 2 * margin) {
            cut << QStringLiteral("row %1 \"%2\" needs %3 px of %4")
                       .arg(row)
                       .arg(option.text)
                       .arg(needed)
                       .arg(room.width() - 2 * margin);
        }
    }
    return cut;
}

} // namespace

class StatusDeviceColumnTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QString recording_;

private slots:
    // A recording of the multi-device simulator, made as a user makes one.
    void initTestCase() {
        recording_ = folder_.filePath(QStringLiteral("multi.tov"));
        const StyledWindow styled(QStringLiteral("zh_CN"), false, QSize(1280, 720));
        Controller& controller = styled.window->controller();
        QVERIFY(controller.useSimulatedDevices(true));
        QVERIFY(styled.shown());
        QVERIFY(controller.startPreview() && previewWithSamples(controller));
        QVERIFY(controller.startRecording(recording_));
        QVERIFY(refreshUntil(controller, [&] { return controller.snapshot().recording.blocksWritten > 2; }));
        controller.stopRecording();
        QVERIFY(refreshUntil(controller, [&] {
            return controller.snapshot().recording.state == RecordingWriter::State::Finished;
        }));
        controller.stopAcquisition();
    }

    void deviceNamesShowWhole_data() { addLanguageSizeColumns(); }
    void deviceNamesShowWhole() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const StyledWindow styled(language, false, size);
        MainWindow& window = *styled.window;
        QVERIFY(window.controller().useSimulatedDevices(true));
        QVERIFY(styled.previewingLive());
        auto* table = window.findChild<QTableView*>(QStringLiteral("valuesTable"));
        QVERIFY(table != nullptr && table->model()->rowCount() > 1);
        QStringList cut = cutDeviceNames(*table);
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("live\n") + cut.join(u'\n')));

        // Live to replay: the recording's rows, with their export boxes.
        window.controller().stopAcquisition();
        QVERIFY(window.openRecordingFile(recording_));
        QTRY_VERIFY(window.controller().replayComplete());
        ShownWindow::settle();
        auto* model = qobject_cast<ChannelModel*>(table->model());
        QVERIFY(model != nullptr && model->hasReplayRows() && model->rowCount() > 1);
        cut = cutDeviceNames(*table);
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("replay\n") + cut.join(u'\n')));

        // The check sees a column narrower than its names.
        QHeaderView* header = table->horizontalHeader();
        header->resizeSection(ChannelModel::DeviceColumn,
                              header->sectionSize(ChannelModel::DeviceColumn) - 12);
        QVERIFY(!cutDeviceNames(*table).isEmpty());
    }
};

QTEST_MAIN(StatusDeviceColumnTest)
#include "test_status_device_column.moc"

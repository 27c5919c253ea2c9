// The status bar's line and the device status card, as pure texts: the
// connection, acquisition, recording and clock parts; the card's state and
// colour for each device, channel and replay condition; which page shows
// and how a stepped page falls back; and the escaping of what the devices
// and channels call themselves.
#include "desktop/window/status_texts.h"

#include "core/channel_texts.h"
#include "status_fixtures.h"

#include <QtTest>

#include <cerrno>

using namespace tovrin;
using namespace tovrin::desktop;
using testsupport::deviceEntry;
using testsupport::realChannel;
using testsupport::simulatedChannel;

namespace {

// The state part of a card: what follows the dot, and the dot's colour.
struct CardState {
    // Named fields rather than a pair, so that a failed comparison of state and one of colour can
    // be told apart in the test that makes both.
    QString colour;
    QString state;
};

// Reads the first dot in the card's HTML. The state ends at the next '<', so a following "<br>"
// line is not taken in. The colour must be six lower-case hex digits; if the pattern does not
// match, both fields come back empty, and a comparison with a non-empty expected state fails
// rather than passing by accident.
CardState shownState(const QString& html) {
    const QRegularExpression pattern(QStringLiteral("<span style=\"color:(#[0-9a-f]{6})\">●</span> ([^<]*)"));
    const QRegularExpressionMatch match = pattern.match(html);
    return {match.captured(1), match.captured(2)};
}

} // namespace

// Each test fills a StatusFacts by hand and compares the text made from it, so no window or device
// is opened. The facts hold plain pointers to the channels and the snapshot; those locals must
// outlive the call that reads them. Slots ending in _data supply the rows for the slot of the same
// name.
class StatusTextsTest : public QObject {
    Q_OBJECT

private slots:
    // The recording column is the number of a RecordingWriter::State. The snapshot is never set
    // running here, so the acquisition part reads as stopped in every row.
    void sessionLine_data() {
        QTest::addColumn<bool>("sleeping");
        QTest::addColumn<bool>("reconnecting");
        QTest::addColumn<int>("connected");
        QTest::addColumn<int>("absent");
        QTest::addColumn<int>("recording");
        QTest::addColumn<bool>("multiDevice");
        QTest::addColumn<QString>("line");

        const QString sep = QStringLiteral("  ·  ");
        // The end of the line for devices that share a clock. The row with independent clocks
        // spells out its own.
        const QString tail = QStringLiteral("2 个通道") + sep + QStringLiteral("设备本地时钟");
        // Sleeping, reconnecting and an absent device all hold at once, so this row fixes the
        // precedence: sleep hides the other two.
        QTest::newRow("sleeping over everything")
            << true << true << 2 << 1 << 0 << false << "系统休眠" + sep + "采集停止" + sep + "未记录" + sep + tail;
        QTest::newRow("reconnecting") << false << true << 1 << 0 << 1 << false
                                      << "正在重新连接" + sep + "采集停止" + sep + "记录中" + sep + tail;
        // One lost device out of two is enough to report the connection as interrupted; the count
        // of those still present is not shown.
        QTest::newRow("one of two absent") << false << false << 2 << 1 << 2 << false
                                           << "设备连接中断" + sep + "采集停止" + sep + "正在结束记录" + sep + tail;
        QTest::newRow("none") << false << false << 0 << 0 << 3 << false
                              << "模拟设备 · VMT620 未连接" + sep + "采集停止" + sep + "记录已保存" + sep + tail;
        QTest::newRow("two, independent clocks")
            << false << false << 2 << 0 << 4 << true
            << "2 台 VMT620 已连接" + sep + "采集停止" + sep + "记录失败 · 文件不完整" + sep + "2 个通道" + sep +
                   "独立时钟，未硬件同步";
        // State 7 has no wording. The part becomes empty but both its separators stay, so two
        // stand side by side and the later parts keep their position.
        QTest::newRow("unknown recording state keeps its place")
            << false << false << 0 << 0 << 7 << false << "模拟设备 · VMT620 未连接" + sep + "采集停止" + sep + sep + tail;
    }
    void sessionLine() {
        QFETCH(bool, sleeping);
        QFETCH(bool, reconnecting);
        QFETCH(int, connected);
        QFETCH(int, absent);
        QFETCH(int, recording);
        QFETCH(bool, multiDevice);
        QFETCH(QString, line);

        const std::vector<ChannelDescriptor> channels{simulatedChannel("a", "d"), simulatedChannel("b", "d")};
        AcquisitionSnapshot snapshot;
        snapshot.recording.state = static_cast<RecordingWriter::State>(recording);
        StatusFacts facts;
        facts.sleeping = sleeping;
        facts.reconnecting = reconnecting;
        for (int i = 0; i < connected; ++i) {
            // The last argument is whether the device is present. With connected 2 and absent 1,
            // entry 0 is absent and entry 1 is present.
            facts.connectedDevices.push_back(deviceEntry("/dev/ttyACM" + std::to_string(i), "", true, i >= absent));
        }
        facts.channels = &channels;
        facts.snapshot = &snapshot;
        facts.multiDevice = multiDevice;
        QCOMPARE(sessionStatusText(facts), line);
    }

    // The facts point at the snapshot, so changing the snapshot between the two calls is enough;
    // the facts need no refilling. The separators on both sides of the searched text make it match
    // a whole part, not the beginning of a longer one.
    void acquisitionPart() {
        const std::vector<ChannelDescriptor> channels;
        AcquisitionSnapshot snapshot;
        StatusFacts facts;
        facts.channels = &channels;
        facts.snapshot = &snapshot;
        snapshot.running = true;
        QVERIFY(sessionStatusText(facts).contains(QStringLiteral("  ·  采集中  ·  ")));
        // Running is still true here, so the second check also shows that a failure outranks a
        // running acquisition.
        snapshot.failureText = "串口读取失败";
        QVERIFY(sessionStatusText(facts).contains(QStringLiteral("  ·  采集异常  ·  ")));
    }

    // One device page (a connected instrument, or a simulated device when
    // entry is absent), the card's state and colour.
    void cardState_data() {
        // The rows that set several conditions at once fix which one wins; the others change as
        // little as possible from a neighbouring row.
        QTest::addColumn<bool>("sleeping");
        QTest::addColumn<int>("entryKind"); // 0 none (simulated), 1 not connected, 2 connected absent, 3 connected present
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("samples");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("flags");
        // False leaves the snapshot without any entry for the channel, which is a different case
        // from an entry with zero samples.
        QTest::addColumn<bool>("hasStatus");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("colour");

        // Everything else describes a healthy running device with 5 samples, so only the sleep can
        // account for the neutral card.
        QTest::newRow("sleeping") << true << 3 << true << "" << 5 << "" << 0 << true << "系统休眠" << kStatusNeutral;
        QTest::newRow("port not connected")
            << false << 1 << false << "" << 0 << "" << 0 << false << "设备未连接" << kStatusNeutral;
        // Running with samples already received: the loss of the device must still win over both.
        QTest::newRow("connection lost")
            << false << 2 << true << "" << 5 << "" << 0 << true << "设备连接中断" << kStatusFault;
        // Acquisition is not running in this row, yet the card shows the fault and not a plain
        // stop.
        QTest::newRow("failure") << false << 3 << false << "串口读取失败" << 0 << "" << 0 << false << "采集异常"
                                 << kStatusFault;
        // A running device with no status entry waits for data just as one whose entry counts 0
        // samples does in the next row.
        QTest::newRow("no status yet")
            << false << 3 << true << "" << 0 << "" << 0 << false << "等待采样数据" << kStatusWarning;
        QTest::newRow("no samples yet")
            << false << 0 << true << "" << 0 << "" << 0 << true << "等待采样数据" << kStatusWarning;
        // The same as the row above but for the notice: with 0 samples the card would say it is
        // waiting, and the notice takes precedence.
        QTest::newRow("notice before samples")
            << false << 0 << true << "" << 0 << "输入开路" << 0 << true << "通道异常" << kStatusFault;
        // The flags column holds raw status bits: 1 gives the measurement condition alarm here,
        // and 8 gives the over-range text in the next row. Both are warnings, not faults.
        QTest::newRow("condition alarm") << false << 3 << true << "" << 5 << "" << 1 << true << "采集中 · 测量条件报警"
                                         << kStatusWarning;
        QTest::newRow("over range") << false << 0 << true << "" << 5 << "" << 8 << true << "⚠ 超量程"
                                    << kStatusWarning;
        QTest::newRow("healthy") << false << 0 << true << "" << 5 << "" << 0 << true << "采集中" << kStatusHealthy;
        // When stopped, a connected instrument also says that it is connected; the simulated
        // device in the next row says only that acquisition has stopped.
        QTest::newRow("stopped, connected")
            << false << 3 << false << "" << 0 << "" << 0 << false << "已连接 · 采集停止" << kStatusNeutral;
        QTest::newRow("stopped, simulated")
            << false << 0 << false << "" << 0 << "" << 0 << false << "采集停止" << kStatusNeutral;
    }
    void cardState() {
        QFETCH(bool, sleeping);
        QFETCH(int, entryKind);
        QFETCH(bool, running);
        QFETCH(QString, failure);
        QFETCH(int, samples);
        QFETCH(QString, notice);
        QFETCH(int, flags);
        QFETCH(bool, hasStatus);
        QFETCH(QString, state);
        QFETCH(QString, colour);

        std::vector<ChannelDescriptor> channels;
        StatusFacts facts;
        if (entryKind == 0) {
            channels.push_back(simulatedChannel("sim/1", "sim"));
        } else {
            channels.push_back(realChannel("dev/1", "dev"));
            // Kind 1 gives neither connected nor present, kind 2 connected but absent, kind 3
            // both. The final "dev" matches the channel's device, which ties the entry to that
            // channel.
            facts.deviceList.push_back(deviceEntry("/dev/ttyACM0", "A1", entryKind >= 2, entryKind == 3, "dev"));
            facts.connectedDevices = facts.deviceList;
        }
        AcquisitionSnapshot snapshot;
        snapshot.running = running;
        snapshot.failureText = failure.toStdString();
        if (hasStatus) {
            ChannelLiveStatus status;
            // The id must be the channel's own, as it is what links this live status to the
            // channel on the card.
            status.id = channels.front().id;
            status.samples = static_cast<std::uint64_t>(samples);
            status.notice = notice.toStdString();
            status.flags = static_cast<std::uint32_t>(flags);
            snapshot.channels.push_back(status);
        }
        facts.sleeping = sleeping;
        facts.channels = &channels;
        facts.snapshot = &snapshot;
        // Passed by reference and possibly changed by the call, so it has to be a variable. Empty
        // means that the user has stepped to no page.
        QString stepped;
        const DeviceStatusView view = deviceStatusView(facts, stepped);
        const CardState card = shownState(view.html);
        QCOMPARE(card.state, state);
        QCOMPARE(card.colour, colour);
        // The card itself gives only the general fault text; the cause belongs on the last line of
        // the tooltip.
        if (!failure.isEmpty()) {
            QVERIFY(view.toolTip.endsWith(QLatin1Char('\n') + failure));
        }
    }

    // The writer's own text, or for a file the disk refused the file and
    // the system's reason rather than the writer's bare English text.
    void recordingFailureInToolTip_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("systemError");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("tip");
        // Without a path there is no file to name, so the writer's text stands alone. The next row
        // adds a path and gains a second line.
        QTest::newRow("writer's text") << "磁盘已满" << "" << 0 << false << "磁盘已满";
        QTest::newRow("writer's text, with its file") << "磁盘已满" << "/data/run.tov" << 0 << false
                                                     << "磁盘已满\n记录文件：/data/run.tov";
        // A system error number replaces the writer's text altogether: ENOSPC becomes the reason
        // in Chinese, placed after the file's path.
        QTest::newRow("disk refused the file") << "Recording write failed" << "/data/run.tov" << ENOSPC << false
                                               << "记录文件 /data/run.tov 未能写入：磁盘空间不足";
        // The system error is 0, so the removed flag alone selects this wording over the writer's
        // text.
        QTest::newRow("file removed") << "Recording file was removed while recording" << "/data/run.tov" << 0 << true
                                      << "记录文件 /data/run.tov 在记录期间被删除";
    }
    void recordingFailureInToolTip() {
        QFETCH(QString, error);
        QFETCH(QString, path);
        QFETCH(int, systemError);
        QFETCH(bool, removed);
        QFETCH(QString, tip);
        const std::vector<ChannelDescriptor> channels{simulatedChannel("sim/1", "sim")};
        AcquisitionSnapshot snapshot;
        snapshot.recording.state = RecordingWriter::State::Failed;
        snapshot.recording.error = error.toStdString();
        snapshot.recording.path = path.toStdString();
        snapshot.recording.systemError = systemError;
        snapshot.recording.fileRemoved = removed;
        StatusFacts facts;
        facts.channels = &channels;
        facts.snapshot = &snapshot;
        QString stepped;
        const DeviceStatusView view = deviceStatusView(facts, stepped);
        QVERIFY(view.html.endsWith(QStringLiteral("<br>记录失败 · 文件不完整")));
        QVERIFY2(view.toolTip.endsWith("记录失败 · 文件不完整\n" + tip), qPrintable(view.toolTip));
        // The status bar's line says the same in its tooltip.
        QCOMPARE(recordingFailureDetail(facts), tip);
    }

    void replayCard_data() {
        QTest::addColumn<bool>("hasChannel");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("html");

        // The %1 is filled with the dot's colour by arg(). The %CHAIN% in the next string is only
        // a marker, replaced in the test, where the channel exists.
        const QString dot = QStringLiteral("<br><span style=\"color:%1\">●</span> ");
        const QString detail = QStringLiteral("<br>4800 SPS · %CHAIN%");
        // Playing and complete are both true, but without a channel neither may show: the dot
        // stays neutral and no detail lines follow.
        QTest::newRow("nothing open") << false << true << true << "回放" + dot.arg(kStatusNeutral) + "未打开记录";
        QTest::newRow("playing, complete") << true << true << true
                                           << "回放 · 模拟采集器" + dot.arg(kStatusHealthy) + "播放中" + detail +
                                                  "<br>使用记录配置快照";
        QTest::newRow("paused, incomplete") << true << false << false
                                            << "回放 · 模拟采集器" + dot.arg(kStatusNeutral) + "回放已暂停" + detail +
                                                   "<br>记录不完整";
    }
    void replayCard() {
        QFETCH(bool, hasChannel);
        QFETCH(bool, playing);
        QFETCH(bool, complete);
        QFETCH(QString, html);

        ChannelDescriptor channel = simulatedChannel("rec/1", "rec");
        channel.bridgeLimitMvPerV = 3.0;
        // The expected text comes from signalChainText itself, so the test checks that the card
        // carries that text, not how it is worded. The row with nothing open has no marker and is
        // left unchanged.
        html.replace(QStringLiteral("%CHAIN%"), signalChainText(channel));
        // Live channels and a live failure are supplied on purpose: the replay card must take
        // nothing from them, offer no pages to step through and keep the failure out of its
        // tooltip.
        const std::vector<ChannelDescriptor> live{simulatedChannel("a", "d"), simulatedChannel("b", "e")};
        AcquisitionSnapshot snapshot;
        snapshot.failureText = "串口读取失败";
        StatusFacts facts;
        facts.channels = &live;
        facts.snapshot = &snapshot;
        facts.replayPage = true;
        // A null channel on the replay page means that no recording is open.
        facts.replayChannel = hasChannel ? &channel : nullptr;
        facts.replayPlaying = playing;
        facts.replayComplete = complete;
        QString stepped;
        const DeviceStatusView view = deviceStatusView(facts, stepped);
        QCOMPARE(view.html, html);
        QVERIFY(view.keys.empty());
        QVERIFY(!view.toolTip.contains(QStringLiteral("串口读取失败")));
    }

    void headerAndPages_data() {
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QString>("header");

        QTest::newRow("simulated suffix") << "模拟采集器" << "模拟采集器 · 模拟设备";
        // A name that already carries the mark for simulated must not get the suffix a second
        // time.
        QTest::newRow("already marked") << "VMT620（模拟）" << "VMT620（模拟）";
        // The device's name is escaped because it goes into HTML, where a raw '<' could be read as
        // a tag. The suffix follows the escaped name.
        QTest::newRow("escaped") << "A<B & \"C\"" << "A&lt;B &amp; &quot;C&quot; · 模拟设备";
    }
    void headerAndPages() {
        QFETCH(QString, deviceName);
        QFETCH(QString, header);

        const std::vector<ChannelDescriptor> channels{simulatedChannel("s/1", "s", deviceName.toStdString())};
        AcquisitionSnapshot snapshot;
        StatusFacts facts;
        facts.channels = &channels;
        facts.snapshot = &snapshot;
        QString stepped;
        const DeviceStatusView view = deviceStatusView(facts, stepped);
        QCOMPARE(view.html.section(QStringLiteral("<br>"), 0, 0), header);
        QCOMPARE(view.keys.size(), std::size_t{1});
    }

    // With neither channels nor devices there is no page, but the card is not blank: its heading
    // falls back to the connection wording that the status bar's line uses.
    void noPagesShowTheConnection() {
        const std::vector<ChannelDescriptor> channels;
        AcquisitionSnapshot snapshot;
        StatusFacts facts;
        facts.channels = &channels;
        facts.snapshot = &snapshot;
        QString stepped;
        const DeviceStatusView view = deviceStatusView(facts, stepped);
        QVERIFY(view.keys.empty());
        QVERIFY(view.html.startsWith(QStringLiteral("模拟设备 · VMT620 未连接<br>")));
        QCOMPARE(shownState(view.html).state, QStringLiteral("采集停止"));
    }

    // Pages: simulated devices once each (calculated channels make none),
    // then every device-list entry; the stepped page holds while it exists,
    // then the selector's device, the selection's device, page 0.
    void pageChoice_data() {
        // The pages behind the index column are 0 for sim1, 1 for sim2, 2 for /dev/ttyACM0 and 3
        // for /dev/ttyACM1.
        QTest::addColumn<QString>("stepped");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("selectedId");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("steppedKept");

        const QString port1 = deviceStatusKey(QStringLiteral("/dev/ttyACM1"), QStringLiteral("USB-/dev/ttyACM1"));
        // The selection alone would lead to page 1, so index 3 shows that the stepped page wins.
        QTest::newRow("stepped page") << port1 << "" << "sim2/1" << 3 << true;
        QTest::newRow("stepped page gone, selector")
            << "port:gone" << deviceStatusKey(QStringLiteral("/dev/ttyACM0"), QStringLiteral("USB-/dev/ttyACM0"))
            << "sim2/1" << 2 << false;
        // A selector that is set but matches no page leads to page 0, not on to the selection,
        // which would have given page 1. The selection counts only when the selector is empty, as
        // in the next row.
        QTest::newRow("selector without page") << "" << "port:elsewhere" << "sim2/1" << 0 << false;
        QTest::newRow("selection's device") << "" << "" << "sim2/1" << 1 << false;
        // The channel dev/1 leads to page 2 through its device "dev", which is the device of the
        // /dev/ttyACM0 entry.
        QTest::newRow("selection of a connected device") << "" << "" << "dev/1" << 2 << false;
        QTest::newRow("nothing") << "" << "" << "" << 0 << false;
    }
    void pageChoice() {
        QFETCH(QString, stepped);
        QFETCH(QString, selector);
        QFETCH(QString, selectedId);
        QFETCH(int, index);
        QFETCH(bool, steppedKept);

        // Placed first in the list, so that a page made for it by mistake would push sim1 from
        // index 0 and raise the count above 4.
        ChannelDescriptor calculated = simulatedChannel("calc", "calcdev");
        calculated.calculated = true;
        const std::vector<ChannelDescriptor> channels{
            calculated,           simulatedChannel("sim1/1", "sim1"), simulatedChannel("sim1/2", "sim1"),
            simulatedChannel("sim2/1", "sim2"), realChannel("dev/1", "dev")};
        AcquisitionSnapshot snapshot;
        StatusFacts facts;
        facts.channels = &channels;
        facts.snapshot = &snapshot;
        facts.deviceList = {deviceEntry("/dev/ttyACM0", "A1", true, true, "dev"),
                            deviceEntry("/dev/ttyACM1", "", false, true)};
        facts.selectorKey = selector;
        const auto selected = std::find_if(channels.begin(), channels.end(), [&](const ChannelDescriptor& c) {
            return c.id == selectedId.toStdString();
        });
        // An empty or unknown id finds no channel and becomes a null selection. Otherwise the
        // pointer refers into channels, which must not change while the facts are in use.
        facts.selected = selected == channels.end() ? nullptr : &*selected;

        // A copy, because the call clears a stepped key whose page no longer exists, and the
        // original is still needed for the comparison below.
        QString current = stepped;
        const DeviceStatusView view = deviceStatusView(facts, current);
        QCOMPARE(view.keys.size(), std::size_t{4});
        QCOMPARE(view.keys[0], QStringLiteral("sim:sim1"));
        QCOMPARE(view.index, std::size_t(index));
        QCOMPARE(current, steppedKept ? stepped : QString());
        // Pages 0 and 1 have the same heading, so only the index check tells them apart. The entry
        // without a serial number is headed by its port and marked as not yet identified.
        const QStringList headers{"模拟采集器 · 模拟设备", "模拟采集器 · 模拟设备", "VMT620 · SN A1",
                                  "VMT620 · /dev/ttyACM1（待识别）"};
        QCOMPARE(view.html.section(QStringLiteral("<br>"), 0, 0), headers[index]);
    }

    // A device-list key never collides with a simulated device's, whatever
    // the port is called.
    void keysApart() {
        // Simulated pages use keys such as "sim:sim1". A port named "sim:x" would look like one of
        // them if its name were used bare as the key.
        QVERIFY(!deviceStatusKey(QStringLiteral("sim:x"), QString()).startsWith(QStringLiteral("sim:")));
    }
};

// Supplies main() for this test class. As the class is declared in a source file, its moc output
// has to be included after it.
QTEST_MAIN(StatusTextsTest)
#include "test_status_texts.moc"

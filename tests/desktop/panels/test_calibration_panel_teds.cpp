// The TEDS card of the calibration panel on an instrument whose bridge
// sensor carries a TEDS memory (the fake instrument on a scripted port).
#include "calibration_panel_rig.h"
#include "instrument_ports.h"

#include <QSignalSpy>
#include <QtTest>

using namespace testsupport;
using tovrin::desktop::CalibrationPanel;
using tovrin::desktop::ControllerProbe;

namespace {

// Pages of TEDS memory are read from firmware 0.17.17 on.
constexpr std::uint8_t kTedsPatch = 19;

// Connects a fake instrument and builds the panel on its controller. Members are destroyed in
// reverse order, so the panel goes before the bench that owns the controller it points to, and the
// private home goes last.
struct TedsPanel {
    explicit TedsPanel(const FakeTeds& teds, std::uint32_t deviceSensorSerial = 0) {
        instrument = bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1", kTedsPatch);
        // The memory and the stored serial are set before the connection, since a TEDS is read and
        // applied while connecting. A later change shows up only after another read.
        instrument->state.teds = teds;
        instrument->state.sensor.serial = deviceSensorSerial;
        if (!bench.controller().connectVmt620({})) {
            // The failure is recorded and the constructor runs on, so the panel is built even
            // without a connection.
            QTest::qFail("not connected", __FILE__, __LINE__);
        }
        const NameplateHost host = makeNameplateHost();
        panel = std::make_unique<CalibrationPanel>(&bench.controller(), host.widget, nullptr, host.actions);
    }
    // Both the type and the object name must match, otherwise the result is null.
    template <typename T>
    T* find(const char* name) {
        return panel->findChild<T*>(QLatin1String(name));
    }
    // Splitting an empty text still gives one empty line, so the size of this list is at least 1.
    QStringList infoLines() { return find<QLabel>("tedsInfoLabel")->text().split(QLatin1Char('\n')); }

    PrivateHome home;
    InstrumentRig bench;
    std::shared_ptr<FakeInstrument> instrument;
    std::unique_ptr<CalibrationPanel> panel;
};

// A read of an image of the given size, with nothing decoded.
tovrin::vmt620::TedsReadResult rawRead(std::size_t bytes) {
    tovrin::vmt620::TedsReadResult read;
    read.received = true;
    read.serialNumber = 4321;
    for (std::size_t i = 0; i < bytes; ++i) {
        read.image.push_back(static_cast<std::uint8_t>(i));
    }
    return read;
}

} // namespace

// Needed for the FakeTeds column of readResults.
Q_DECLARE_METATYPE(testsupport::FakeTeds)

class CalibrationPanelTedsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { PrivateStorage::clearSettings(); }

    // A load cell's TEDS applied at connection: decoded, bound, shown in
    // the banner while no nameplate edit is pending.
    void appliedTemplate() {
        TedsPanel t(loadCellTeds(4321));
        QVERIFY(!t.find<QWidget>("tedsCard")->isHidden());
        const QStringList lines = t.infoLines();
        // The decoded texts name the maker and model; the read's own header
        // fields, which the fake instrument leaves 0, give the numbers.
        QCOMPARE(lines.value(0), QStringLiteral("厂商：TOVRIN（ID 0）　型号：LC-500 (#0)　版本：0"));
        QVERIFY(lines.value(1).startsWith(QStringLiteral("TEDS 序列号：4321　模板：#")));
        QCOMPARE(lines.value(2), QStringLiteral("灵敏度：2.0000 mV/V　量程：0 ~ 1000 N"));
        QCOMPARE(lines.value(3), QStringLiteral("桥型：全桥　桥阻：350.0 Ω　激励：5.0 V（1.0 ~ 10.0 V）"));
        // Only the two ends of this line are pinned, so the chip's identification between them may
        // vary.
        QVERIFY(lines.value(4).startsWith(QStringLiteral("芯片：")));
        QVERIFY(lines.value(4).endsWith(QStringLiteral("原始字节：128 B")));
        QCOMPARE(lines.value(5), QStringLiteral("✓ 已自动填充并启用灵敏度换算（不覆盖设备内原有参数）"));
        QCOMPARE(lines.size(), 6); // a stored serial "unknown" is no mismatch

        auto* banner = t.find<QLabel>("tedsBindingBanner");
        QVERIFY(!banner->isHidden());
        QCOMPARE(banner->text(), QStringLiteral("TEDS 自动联动 · TOVRIN LC-500 · 全桥 350.0 Ω · 激励 5.0 V"));
        // A pending draft hides the banner without discarding the binding: it comes back below
        // with no new read.
        t.panel->setNameplateDraftPending(true);
        QVERIFY(banner->isHidden());
        t.panel->setNameplateDraftPending(false);
        QVERIFY(!banner->isHidden());

        auto* restore = t.find<QPushButton>("clearTedsButton");
        QVERIFY(!restore->isHidden() && restore->isEnabled());
        auto* raw = t.find<QPushButton>("toggleTedsRawButton");
        QVERIFY(!raw->isHidden());
        // The 128 bytes of this image fit the dump completely, so the tail that marks a shortened
        // one must be missing. rawBytes covers the longer case.
        QVERIFY(!t.find<QLabel>("tedsRawInfoLabel")->text().contains(QStringLiteral(" … (")));
    }

    void readResults_data() {
        QTest::addColumn<FakeTeds>("teds");
        QTest::addColumn<std::uint32_t>("deviceSensorSerial");
        QTest::addColumn<QStringList>("expected"); // lines, each the start of the shown one
        QTest::newRow("no TEDS chip")
            << noTeds() << 0u << QStringList{"未读到有效 TEDS：未检测到 TEDS 芯片（可能未接传感器或传感器不带 TEDS）。"};
        // The first field is the status, and a value without a text of its own is shown as a
        // number.
        QTest::newRow("other status") << FakeTeds{9, 0, 0, {}} << 0u << QStringList{"未读到有效 TEDS：状态码 9。"};
        QTest::newRow("undecoded, same serial")
            << FakeTeds{0, 0, 4321, {1, 2, 3}} << 4321u
            << QStringList{"厂商：", "TEDS 序列号：4321　模板：#0", "芯片："};
        // The stored serial 1234 differs from the 4321 in the chip, which adds a fourth line to
        // the three of the row before.
        QTest::newRow("undecoded, other serial")
            << FakeTeds{0, 0, 4321, {1, 2, 3}} << 1234u
            << QStringList{"厂商：", "TEDS 序列号：4321　模板：#0", "芯片：",
                           "⚠ TEDS 序列号（4321）与设备当前保存的传感器 SN（1234）不一致，请核对传感器。"};
    }
    void readResults() {
        QFETCH(FakeTeds, teds);
        QFETCH(std::uint32_t, deviceSensorSerial);
        QFETCH(QStringList, expected);
        // The panel connects with an undecoded TEDS and gets the row's memory afterwards. The
        // expected lines can then only come from the read that the click starts.
        TedsPanel t(FakeTeds{0, 0, 4321, {1, 2, 3}}, deviceSensorSerial);
        t.instrument->state.teds = teds;

        t.find<QPushButton>("readTedsButton")->click();

        const QStringList lines = t.infoLines();
        // Checked before the loop, which indexes expected by the shown lines. It also catches a
        // mismatch warning that is missing or should not be there.
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i) {
            QVERIFY2(lines[i].startsWith(expected[i]), qPrintable(lines[i]));
        }
        QVERIFY(!t.find<QLabel>("calibrationStatus")->text().isEmpty()); // the read's own message
        // None of these reads yields a template to apply, so nothing may claim a binding.
        QVERIFY(t.find<QLabel>("tedsBindingBanner")->isHidden());
    }

    void rawBytes() {
        TedsPanel t(FakeTeds{0, 0, 4321, {1, 2, 3}});
        // The read is recorded directly in the controller, without the instrument, and refresh()
        // then makes the panel draw it.
        ControllerProbe::recordTedsRead(t.bench.controller(), t.bench.controller().selectedChannelId(), rawRead(200));
        t.panel->refresh();
        auto* raw = t.find<QLabel>("tedsRawInfoLabel");
        auto* toggle = t.find<QPushButton>("toggleTedsRawButton");
        QStringList bytes;
        for (int i = 0; i < 128; ++i) {
            // Two hex digits padded with a zero, in capitals: 10 becomes 0A and 127 becomes 7F.
            bytes.append(QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper());
        }
        // The dump stops after 128 bytes, while the number in the tail is the size of the whole
        // image, 200.
        QCOMPARE(raw->text(), QStringLiteral("原始数据：") + bytes.join(' ') + QStringLiteral(" … (200 B)"));
        QVERIFY(raw->isHidden());
        QCOMPARE(toggle->text(), QStringLiteral("查看原始数据"));

        toggle->click();
        QVERIFY(!raw->isHidden());
        QCOMPARE(toggle->text(), QStringLiteral("收起原始数据"));
        toggle->click();
        QVERIFY(raw->isHidden());

        // An empty image after a full one: the button must go and the old dump must be cleared,
        // not just hidden.
        ControllerProbe::recordTedsRead(t.bench.controller(), t.bench.controller().selectedChannelId(), rawRead(0));
        t.panel->refresh();
        QVERIFY(toggle->isHidden());
        QVERIFY(raw->text().isEmpty());
    }

    // Restoring the device's parameters forgets the read.
    void restoredDeviceParameters() {
        TedsPanel t(loadCellTeds(4321));
        // Connecting has already applied the load cell's template, so there are temporary
        // parameters to clear. Afterwards the card shows its initial prompt again, and both the
        // button and the banner disappear.
        t.find<QPushButton>("clearTedsButton")->click();
        QCOMPARE(t.find<QLabel>("tedsInfoLabel")->text(),
                 QStringLiteral("点击「读取 TEDS」查询传感器电子铭牌（仅停采时只读查询，不开启激励）。"));
        QCOMPARE(t.find<QLabel>("calibrationStatus")->text(),
                 QStringLiteral("已清除 TEDS 临时参数并恢复设备原有传感器参数。"));
        QVERIFY(t.find<QPushButton>("clearTedsButton")->isHidden());
        QVERIFY(t.find<QLabel>("tedsBindingBanner")->isHidden());
    }
};

QTEST_MAIN(CalibrationPanelTedsTest)
#include "test_calibration_panel_teds.moc"

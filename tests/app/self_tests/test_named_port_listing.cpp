// The port a hardware launch names: resolved through its links, listed
// beside the system's instrument ports when it is a terminal the system
// lists otherwise, and, when it cannot serve, the program says why.
#include "app/self_tests/named_port_listing.h"

#include "desktop/window/main_window.h"
#include "sources/vmt620/serial_enumeration.h"
#include "sources/vmt620/serial_transport.h"
#include "tests/desktop/window/window_rig.h"
#include "tests/support/file_mode_powers.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tovrin::desktop;
using tovrin::vmt620::enumerateSerialEndpoints;
using tovrin::vmt620::openSerialTransport;
using tovrin::vmt620::SerialEndpoint;

namespace {

// A pseudo-terminal pair that plays a serial port: path() names the slave side, which can be
// opened like a tty device. Both ends stay open for the object's life, since closing the master
// would hang up the slave. If openpty fails the path stays empty, which each test checks before
// going on. Copies are barred because two objects would close the same descriptors.
class Terminal {
public:
    Terminal() {
        char name[128] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
            path_ = name;
        }
    }
    ~Terminal() {
        ::close(master_);
        ::close(slave_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    const std::string& path() const { return path_; }
    int slave() const { return slave_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// Only the paths, in listing order, so that a comparison also shows a port listed twice or in the
// wrong place.
QStringList pathsOf(const std::vector<SerialEndpoint>& endpoints) {
    QStringList paths;
    for (const SerialEndpoint& endpoint : endpoints) {
        paths.append(QString::fromStdString(endpoint.devicePath));
    }
    return paths;
}

} // namespace

// Checks the named port first in a listing built over a made-up system list, then through a window
// that tries to connect with the program's own enumeration and transport. Both tests resolve the
// path first and hand the resolved one to the enumerator.
class NamedPortListingTest : public QObject {
    Q_OBJECT

private slots:
    void theNamedPortIsListedWhenItIsATerminal_data() {
        QTest::addColumn<QString>("named"); // "terminal", "link", or a path
        QTest::addColumn<bool>("systemListsIt");
        QTest::addColumn<bool>("added");
        QTest::newRow("a terminal the system does not list") << "terminal" << false << true;
        QTest::newRow("a link to that terminal") << "link" << false << true;
        QTest::newRow("a terminal the system lists: not twice") << "terminal" << true << false;
        QTest::newRow("a link to a listed port finds it") << "link" << true << false;
        QTest::newRow("not a terminal") << "/dev/null" << false << false;
        QTest::newRow("no such file") << "/dev/no-such-port" << false << false;
    }
    void theNamedPortIsListedWhenItIsATerminal() {
        QFETCH(QString, named);
        QFETCH(bool, systemListsIt);
        QFETCH(bool, added);
        Terminal terminal;
        QVERIFY(!terminal.path().empty());
        QTemporaryDir folder;
        QString port = named;
        if (named == u"terminal") {
            port = QString::fromStdString(terminal.path());
        } else if (named == u"link") {
            // The link has the form of name udev gives under /dev/serial/by-id, nothing like the
            // terminal's own path.
            port = folder.filePath(QStringLiteral("usb-TOVRIN_VMT620_S1-if00"));
            QVERIFY(QFile::link(QString::fromStdString(terminal.path()), port));
        }
        const QString resolved = resolvedInstrumentPort(port);
        if (named == u"terminal" || named == u"link") {
            QCOMPARE(resolved, QString::fromStdString(terminal.path()));
        } else {
            // A path that leads to no terminal comes back as it was given.
            QCOMPARE(resolved, port);
        }

        // One other port is in both lists, so an added port must come after it. In the link row
        // where the system lacks the terminal, the result is /dev/ttyACM0 and then the terminal's
        // path, not the link's; where the system has it, the two listed ports stay as they are.
        const std::vector<SerialEndpoint> system =
            systemListsIt ? std::vector<SerialEndpoint>{{"/dev/ttyACM0", "A"}, {terminal.path(), "B"}}
                          : std::vector<SerialEndpoint>{{"/dev/ttyACM0", "A"}};
        const auto enumerate = enumeratorWithNamedPort([system] { return system; }, resolved.toStdString());
        QStringList expected = pathsOf(system);
        if (added) {
            expected.append(resolved);
        }
        QCOMPARE(pathsOf(enumerate()), expected);
    }

    // A launch naming the port connects through the program's own listing
    // and transport; when the port cannot serve, the connection says what is
    // wrong with the path given, never that no port was found.
    void connectionSaysWhatKeepsTheNamedPort_data() {
        QTest::addColumn<QString>("port"); // "missing", "file", "terminal" or a path
        QTest::addColumn<QString>("hold"); // "", "locked" or "no access"
        QTest::addColumn<QString>("reason");
        // Each reason is the very end of the message, closing bracket included, so text added
        // after it fails the row.
        QTest::newRow("does not exist") << "missing" << "" << "；串口不存在，请检查设备连接和串口路径）";
        QTest::newRow("a plain file") << "file" << "" << "；此路径不是串口终端设备）";
        QTest::newRow("a device that is no terminal") << "/dev/null" << "" << "；此路径不是串口终端设备）";
        QTest::newRow("held by another program") << "terminal" << "locked"
                                                 << "；串口正被其他程序占用，请关闭占用串口的其他上位机）";
        QTest::newRow("access denied") << "terminal" << "no access"
                                       << "；当前用户无权访问此串口：请将用户加入 dialout 组（sudo usermod -aG dialout "
                                          "$USER）后重新登录，或安装软件包附带的 udev 规则（TAG+=\"uaccess\"）后重新插入设备）";
    }
    void connectionSaysWhatKeepsTheNamedPort() {
        QFETCH(QString, port);
        QFETCH(QString, hold);
        QFETCH(QString, reason);
        testsupport::PrivateWindowHome home;
        Terminal terminal;
        QVERIFY(!terminal.path().empty());
        QString path = port;
        if (port == u"missing" || port == u"file") {
            // Both cases use the same path; the file is made only for one, so the other finds
            // nothing there.
            path = home.path() + QStringLiteral("/ttyACM9");
        } else if (port == u"terminal") {
            path = QString::fromStdString(terminal.path());
        }
        if (port == u"file") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (hold == u"locked") {
            // A flock lock belongs to an open file description, so this one, taken through the
            // slave descriptor, stands against another open of the same terminal even within one
            // process.
            QCOMPARE(::flock(terminal.slave(), LOCK_EX | LOCK_NB), 0);
        }
        std::optional<testsupport::WithoutPowerOverFileModes> powerless;
        if (hold == u"no access") {
            // Mode 0 bars later opens, while the descriptors Terminal already holds keep working.
            // Root passes mode bits, so the guard below is needed for the refusal when the tests
            // run as root.
            QCOMPARE(::chmod(terminal.path().c_str(), 0), 0);
            powerless.emplace();
            QVERIFY(powerless->ready());
        }

        // Put together as the program does for --vmt620-port.
        const QString resolved = resolvedInstrumentPort(path);
        ControllerServices services;
        services.powerBackend = std::make_shared<testsupport::FakePowerBackend>();
        MainWindow window(nullptr, enumeratorWithNamedPort(&enumerateSerialEndpoints, resolved.toStdString()),
                          &openSerialTransport, std::move(services));
        QSignalSpy messages(&window.controller(), &Controller::message);
        QVERIFY(!window.controller().connectVmt620(resolved));
        // The guard covers the connection attempt and no more.
        powerless.reset();
        QVERIFY(!messages.isEmpty());
        // Earlier messages may precede the one that explains the failure, so the last one is read.
        const QString said = messages.last().at(0).toString();
        QVERIFY2(said.endsWith(reason), qPrintable(said));
        QVERIFY2(said.contains(path), qPrintable(said));
    }
};

QTEST_MAIN(NamedPortListingTest)
#include "test_named_port_listing.moc"

// The serial transport on a pseudo-terminal pair: the test holds the master
// side as the instrument and the transport opens the slave by its path.
#include "sources/vmt620/serial_enumeration.h"
#include "sources/vmt620/serial_error.h"
#include "sources/vmt620/serial_transport.h"
#include "tests/support/exception_text.h"

#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace tovrin::vmt620;
using testsupport::messageOf;

namespace {

// What each kind of failure tells the user to do.
constexpr const char* kGeneralAdvice = "；请检查设备连接，并关闭占用串口的其他上位机）";
// Each advice begins with the separator and ends with the bracket that serialError() opens before
// the error number, so it only reads correctly when appended there.
constexpr const char* kBusyAdvice = "；串口正被其他程序占用，请关闭占用串口的其他上位机）";
constexpr const char* kMissingAdvice = "；串口不存在，请检查设备连接和串口路径）";
constexpr const char* kNoTerminalAdvice = "；此路径不是串口终端设备）";
// The $USER here is literal text for the user's shell; nothing in the program expands it.
constexpr const char* kAccessAdvice =
    "；当前用户无权访问此串口：请将用户加入 dialout 组（sudo usermod -aG dialout $USER）后重新登录，"
    "或安装软件包附带的 udev 规则（TAG+=\"uaccess\"）后重新插入设备）";

// A pseudo-terminal pair, closed at the end of the test.
struct PtyPair {
    // -1 means not open, and closing is skipped for it.
    int master = -1;
    // Stays open for the whole test, so the terminal's settings can be read and changed without
    // opening the path again, which exclusive mode could refuse.
    int slave = -1;
    std::string slavePath;

    PtyPair() {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0) {
            slavePath = name;
        }
    }
    ~PtyPair() {
        closeMaster();
        if (slave >= 0) {
            ::close(slave);
        }
    }
    // Resetting to -1 lets a test hang up early: the destructor calls this again and must not
    // close a descriptor number that may by then belong to something else.
    void closeMaster() {
        if (master >= 0) {
            ::close(master);
            master = -1;
        }
    }
    SerialEndpoint endpoint() const { return {slavePath, ""}; }
};

// Builds the expected text: message, a blank and the path if there is one, then the bracketed
// error number and advice. On Linux, EBUSY gives "… /dev/pts/3（系统错误 16；…）". The number is filled
// in before the parts are joined, so a "%1" in a path would stay untouched.
QString serialError(const char* message, const std::string& path, int error, const char* advice) {
    return QString::fromUtf8(message) + (path.empty() ? QString() : QStringLiteral(" ") + QString::fromStdString(path)) +
           QStringLiteral("（系统错误 %1").arg(error) + QString::fromUtf8(advice);
}

} // namespace

class SerialTransportTest : public QObject {
    Q_OBJECT

private slots:
    void carriesBytesBothWays() {
        PtyPair pty;
        QVERIFY(pty.master >= 0);
        const TransportPtr transport = openSerialTransport(pty.endpoint());

        const std::vector<std::uint8_t> command{0xF0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        transport->write(command.data(), command.size());
        std::vector<std::uint8_t> received(64);
        // The buffer is larger than the 16 bytes sent, so surplus bytes would show in the
        // comparison. A failed read gives an empty vector and fails there as well.
        const ssize_t count = ::read(pty.master, received.data(), received.size());
        received.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
        QCOMPARE(received, command); // raw: nothing translated on the way

        // The carriage return and line feed at the end are what a terminal in its usual line mode
        // could translate, so they show that input is raw too.
        const std::vector<std::uint8_t> reply{0x81, 0xF0, 0, 0, 1, 0, 0x0D, 0x0A};
        QCOMPARE(::write(pty.master, reply.data(), reply.size()), ssize_t(reply.size()));
        std::vector<std::uint8_t> chunk;
        // One read may return only part of the reply, or nothing, so the parts are gathered. The
        // limit of 50 attempts makes a lost reply fail the comparison instead of looping for ever.
        for (int attempt = 0; attempt < 50 && chunk.size() < reply.size(); ++attempt) {
            const std::vector<std::uint8_t> part = transport->read();
            chunk.insert(chunk.end(), part.begin(), part.end());
        }
        QCOMPARE(chunk, reply);
    }

    void silentPortReadsEmpty() {
        PtyPair pty;
        const TransportPtr transport = openSerialTransport(pty.endpoint());
        // Silence is an empty result, not an error; a lost port, by contrast, throws.
        QVERIFY(transport->read().empty());
    }

    void lostPortIsReportedAsDisconnected() {
        PtyPair pty;
        const TransportPtr transport = openSerialTransport(pty.endpoint());
        // Closing the master hangs up the slave side, as unplugging would, even though the test
        // still holds its own slave descriptor.
        pty.closeMaster();
        QCOMPARE(messageOf<std::runtime_error>([&] { transport->read(); }),
                 QStringLiteral("VMT620 串口已断开，请重新连接设备"));
    }

    void portLockedElsewhereIsRefused() {
        PtyPair pty;
        const int other = ::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY);
        QVERIFY(other >= 0);
        // An flock lock belongs to the open file description, so this separate open conflicts with
        // the transport's just as another program's would. LOCK_NB makes a conflict fail at once
        // instead of waiting.
        QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
        QCOMPARE(messageOf<std::runtime_error>([&] { openSerialTransport(pty.endpoint()); }),
                 serialError("无法锁定 VMT620 串口", pty.slavePath, EWOULDBLOCK, kBusyAdvice));
        ::close(other);
        // The failed attempt left nothing behind.
        QVERIFY(openSerialTransport(pty.endpoint()) != nullptr);
    }

    void secondTransportOnAnOpenPortIsRefused() {
        PtyPair pty;
        // Must stay alive during the second attempt, since its lifetime is what keeps the port
        // taken.
        const TransportPtr first = openSerialTransport(pty.endpoint());
        const QString error = messageOf<std::runtime_error>([&] { openSerialTransport(pty.endpoint()); });
        // Exclusive mode stops an ordinary user at open; root passes it and
        // meets the lock.
        QVERIFY2(error == serialError("无法打开 VMT620 串口", pty.slavePath, EBUSY, kBusyAdvice) ||
                     error == serialError("无法锁定 VMT620 串口", pty.slavePath, EWOULDBLOCK, kBusyAdvice),
                 qPrintable(error));
    }

    void portWithoutModemLinesOpens() {
        PtyPair pty;
        const int lines = TIOCM_DTR | TIOCM_RTS;
        // Proves the premise first: a pseudo-terminal has no DTR or RTS to set and answers ENOTTY.
        // The transport has to open in spite of that.
        QCOMPARE(::ioctl(pty.slave, TIOCMBIS, &lines), -1);
        QCOMPARE(errno, ENOTTY);
        QVERIFY(openSerialTransport(pty.endpoint()) != nullptr);
    }

    void configuresRawAndRestoresTheSettings() {
        PtyPair pty;
        termios before{};
        QCOMPARE(::tcgetattr(pty.slave, &before), 0);
        // Line mode, echo and 9600 baud are the opposite of what the transport sets, so both the
        // change and the later restoring are visible.
        before.c_lflag |= ICANON | ECHO;
        ::cfsetispeed(&before, B9600);
        ::cfsetospeed(&before, B9600);
        QCOMPARE(::tcsetattr(pty.slave, TCSANOW, &before), 0);
        // Read back because the terminal may not keep every requested flag; the comparison at the
        // end needs what it really held.
        QCOMPARE(::tcgetattr(pty.slave, &before), 0);

        {
            // The inner block ends the transport's life, and its destruction is what restores the
            // settings checked below.
            const TransportPtr transport = openSerialTransport(pty.endpoint());
            termios open{};
            QCOMPARE(::tcgetattr(pty.slave, &open), 0);
            QCOMPARE(::cfgetispeed(&open), speed_t(B115200));
            QCOMPARE(open.c_lflag & (ICANON | ECHO), tcflag_t(0));
            // One comparison covers it all: masking leaves CS8 alone only with eight data bits, no
            // parity, one stop bit, no hang-up on close and no hardware flow control.
            QCOMPARE(open.c_cflag & (CSIZE | PARENB | CSTOPB | HUPCL | CRTSCTS), tcflag_t(CS8));
            // With VMIN at 0 a read may return without a single byte, which a silent port relies
            // on.
            QCOMPARE(int(open.c_cc[VMIN]), 0);
        }

        termios after{};
        QCOMPARE(::tcgetattr(pty.slave, &after), 0);
        QCOMPARE(::cfgetispeed(&after), ::cfgetispeed(&before));
        QCOMPARE(after.c_lflag, before.c_lflag);
        QCOMPARE(after.c_iflag, before.c_iflag);
        QCOMPARE(after.c_oflag, before.c_oflag);
        QCOMPARE(after.c_cflag, before.c_cflag);
        // Exclusive mode is released: the port opens again.
        const int again = ::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY);
        QVERIFY(again >= 0);
        ::close(again);
    }

    void missingPortCannotBeOpened() {
        QCOMPARE(messageOf<std::runtime_error>([] { openSerialTransport({"/dev/ttyACM-tovrin-none", ""}); }),
                 serialError("无法打开 VMT620 串口", "/dev/ttyACM-tovrin-none", ENOENT, kMissingAdvice));
    }

    // A failure after the port was opened keeps the general advice; one
    // without permission names the fix.
    void errnoChoosesTheAdvice_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("advice");
        QTest::newRow("no permission") << EACCES << QString::fromUtf8(kAccessAdvice);
        QTest::newRow("not permitted") << EPERM << QString::fromUtf8(kAccessAdvice);
        QTest::newRow("busy") << EBUSY << QString::fromUtf8(kBusyAdvice);
        QTest::newRow("no device") << ENODEV << QString::fromUtf8(kMissingAdvice);
        QTest::newRow("input/output error") << EIO << QString::fromUtf8(kGeneralAdvice);
    }
    void errnoChoosesTheAdvice() {
        QFETCH(int, error);
        QFETCH(QString, advice);
        // Set directly before the call, because the fetches above may change errno themselves. The
        // message carries no path here, so the bracket follows the text at once.
        errno = error;
        const std::runtime_error failure = serialErrorWithErrno("VMT620 串口读取失败");
        QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("VMT620 串口读取失败（系统错误 %1").arg(error) + advice);
    }

    // What keeps a named path from serving as the port.
    void namedPathProblems_data() {
        // Either a keyword that the test turns into a path, or, as with /dev/null, the path
        // itself.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error"); // 0: it serves
        QTest::addColumn<QString>("advice");
        QTest::newRow("a terminal") << "terminal" << 0 << QString();
        QTest::newRow("missing") << "missing" << ENOENT << QString::fromUtf8(kMissingAdvice);
        QTest::newRow("a plain file") << "file" << ENOTTY << QString::fromUtf8(kNoTerminalAdvice);
        QTest::newRow("a device that is no terminal") << "/dev/null" << ENOTTY << QString::fromUtf8(kNoTerminalAdvice);
        QTest::newRow("locked by another program") << "locked" << EWOULDBLOCK << QString::fromUtf8(kBusyAdvice);
    }
    void namedPathProblems() {
        QFETCH(QString, kind);
        QFETCH(int, error);
        QFETCH(QString, advice);
        PtyPair pty;
        QTemporaryDir folder;
        std::string path = kind.toStdString();
        if (kind == u"terminal" || kind == u"locked") {
            path = pty.slavePath;
        } else if (kind == u"missing") {
            // Both this and the plain file are named ttyACM9, so only what lies at the path can
            // tell the two cases apart.
            path = folder.filePath(QStringLiteral("ttyACM9")).toStdString();
        } else if (kind == u"file") {
            path = folder.filePath(QStringLiteral("ttyACM9")).toStdString();
            QFile file(QString::fromStdString(path));
            // Opening for writing creates the file. It is closed at the end of this branch but
            // stays in the folder until the test ends.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (kind == u"locked") {
            // The test's own slave descriptor plays the other program. It holds the lock until the
            // pair is closed, so the check below meets it.
            QCOMPARE(::flock(pty.slave, LOCK_EX | LOCK_NB), 0);
        }
        const QString problem = QString::fromStdString(serialPortProblem(path));
        // An empty text means that the path serves as a port; otherwise the wording has to match
        // that of a failed open.
        QCOMPARE(problem, error == 0 ? QString() : serialError("无法打开 VMT620 串口", path, error, qPrintable(advice)));
    }
};

QTEST_APPLESS_MAIN(SerialTransportTest)
#include "test_serial_transport.moc"

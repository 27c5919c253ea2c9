// The port a hardware launch names: resolved through its links, and listed
// beside the system's instrument ports when it is a terminal the system
// lists otherwise.
#include "app/named_port_listing.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <pty.h>
#include <unistd.h>

using namespace tovrin::desktop;
using tovrin::vmt620::SerialEndpoint;

namespace {

// Opens a pseudo-terminal pair, so the test has a real terminal device without hardware, and keeps
// both ends open until destruction because the device path goes away with them. The test resolves
// a name to a device path, builds an enumerator from a fixed system list and that path, and
// compares the paths it returns, in order, with the expected list.
class Terminal {
public:
    Terminal() {
        char name[128] = {};
        // On failure the path stays empty, which the test checks before it uses the terminal.
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
            path_ = name;
        }
    }
    ~Terminal() {
        ::close(master_);
        ::close(slave_);
    }
    // A copy would close the same two descriptors a second time.
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    const std::string& path() const { return path_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// Keeps order and duplicates, so a port listed twice or added in the wrong place fails the
// comparison.
QStringList pathsOf(const std::vector<SerialEndpoint>& endpoints) {
    QStringList paths;
    for (const SerialEndpoint& endpoint : endpoints) {
        paths.append(QString::fromStdString(endpoint.devicePath));
    }
    return paths;
}

} // namespace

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
        // This device exists but is no terminal, so existence alone must not get a path listed.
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
            // The link's own name differs from the terminal's path, so only following it can give
            // the expected result.
            port = folder.filePath(QStringLiteral("usb-TOVRIN_VMT620_S1-if00"));
            QVERIFY(QFile::link(QString::fromStdString(terminal.path()), port));
        }
        const QString resolved = resolvedInstrumentPort(port);
        if (named == u"terminal" || named == u"link") {
            QCOMPARE(resolved, QString::fromStdString(terminal.path()));
        } else {
            // With no link to follow, the path comes back as given, whether or not the file
            // exists.
            QCOMPARE(resolved, port);
        }

        const std::vector<SerialEndpoint> system =
            systemListsIt ? std::vector<SerialEndpoint>{{"/dev/ttyACM0", "A"}, {terminal.path(), "B"}}
                          : std::vector<SerialEndpoint>{{"/dev/ttyACM0", "A"}};
        // The enumerator receives the resolved path, not the link, so a link to a listed port
        // matches that port's entry.
        const auto enumerate = enumeratorWithNamedPort([system] { return system; }, resolved.toStdString());
        QStringList expected = pathsOf(system);
        // An added port goes last: one system entry becomes two, while a list that already holds
        // the terminal stays at two.
        if (added) {
            expected.append(resolved);
        }
        QCOMPARE(pathsOf(enumerate()), expected);
    }
};

QTEST_MAIN(NamedPortListingTest)
#include "test_named_port_listing.moc"

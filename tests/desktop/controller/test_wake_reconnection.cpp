// Finding the instrument connected before sleep again by its USB serial
// number: under a new path, never when the number is ambiguous or missing,
// and giving up after the last attempt.
#include "desktop/controller/wake_reconnection.h"

#include <QtTest>

#include <stdexcept>
#include <vector>

using namespace tovrin::desktop;
using tovrin::vmt620::SerialEndpoint;

// Each test remembers an endpoint and calls attempt() with two functions: one lists the serial
// ports, the other connects to a path. The outcome says whether the instrument is connected,
// whether to try again or whether to give up. Connections records the paths tried, so the tests
// can also prove that no connection was made. The attempt counter lives in WakeReconnection and
// runs on until restart().
Q_DECLARE_METATYPE(std::vector<tovrin::vmt620::SerialEndpoint>)

namespace {

// The serial number is what has to match; the rows move the path around it.
const SerialEndpoint kBeforeSleep{"/dev/ttyACM0", "VMT-0042"};

// Records every path it is asked to connect to and answers each request with succeed.
struct Connections {
    std::vector<std::string> paths;
    bool succeed = true;
    // The returned function holds a pointer to this object, so the object must outlive it and stay
    // in place. All connectors made from one object add to the same paths list.
    WakeReconnection::Connector connector() {
        return [this](const std::string& path) {
            paths.push_back(path);
            return succeed;
        };
    }
};

} // namespace

class WakeReconnectionTest : public QObject {
    Q_OBJECT

private slots:
    void oneAttempt_data() {
        QTest::addColumn<std::vector<SerialEndpoint>>("listed");
        QTest::addColumn<QStringList>("connected");
        QTest::addColumn<bool>("success");

        // The first port listed has a different number, so taking the first entry would connect to
        // the wrong device.
        QTest::newRow("back under a new path")
            << std::vector<SerialEndpoint>{{"/dev/ttyACM3", "VMT-0099"}, {"/dev/ttyACM1", "VMT-0042"}}
            << QStringList{"/dev/ttyACM1"} << true;
        // The old path is present but carries another number: the path alone must not count as a
        // match.
        QTest::newRow("not listed yet") << std::vector<SerialEndpoint>{{"/dev/ttyACM0", "VMT-0099"}} << QStringList{}
                                        << false;
        // Ambiguity ends in TryAgain, not GiveUp, so a later listing with a single match can still
        // succeed.
        QTest::newRow("two ports with the number: neither is taken")
            << std::vector<SerialEndpoint>{{"/dev/ttyACM1", "VMT-0042"}, {"/dev/ttyACM2", "VMT-0042"}}
            << QStringList{} << false;
    }
    void oneAttempt() {
        QFETCH(std::vector<SerialEndpoint>, listed);
        QFETCH(QStringList, connected);
        QFETCH(bool, success);
        WakeReconnection reconnection;
        reconnection.remember(kBeforeSleep);
        Connections connections;
        const auto attempt = reconnection.attempt([&] { return listed; }, connections.connector());
        QCOMPARE(attempt.outcome, success ? WakeReconnection::Outcome::Connected : WakeReconnection::Outcome::TryAgain);
        QStringList paths;
        for (const std::string& path : connections.paths) {
            paths.append(QString::fromStdString(path));
        }
        // Comparing whole lists checks the number and order of connection calls as well as the
        // path.
        QCOMPARE(paths, connected);
        // A successful attempt is counted just like one that found nothing.
        QCOMPARE(reconnection.attempts(), 1u);
    }

    void givesUpAfterTheLastFailedAttempt_data() {
        // The two rows fail at different stages: without a listed port the connector is not
        // called, with one it is called and returns false.
        QTest::addColumn<bool>("listed");
        QTest::newRow("the instrument never comes back") << false;
        QTest::newRow("every connection fails") << true;
    }
    void givesUpAfterTheLastFailedAttempt() {
        QFETCH(bool, listed);
        WakeReconnection reconnection;
        reconnection.remember(kBeforeSleep);
        Connections connections;
        connections.succeed = false;
        const auto enumerate = [&] { return listed ? std::vector<SerialEndpoint>{kBeforeSleep} : std::vector<SerialEndpoint>{}; };
        // Makes one attempt fewer than the limit, and each of them must still allow another.
        for (std::uint32_t n = 1; n < WakeReconnection::kMaxAttempts; ++n) {
            QCOMPARE(reconnection.attempt(enumerate, connections.connector()).outcome,
                     WakeReconnection::Outcome::TryAgain);
        }
        // The last permitted attempt itself reports GiveUp; no extra call is needed to learn that
        // the limit is reached.
        QCOMPARE(reconnection.attempt(enumerate, connections.connector()).outcome, WakeReconnection::Outcome::GiveUp);
        // The listed row makes one connection per attempt: 14 in the loop and one after it. The
        // literal 15 therefore also pins kMaxAttempts.
        QCOMPARE(connections.paths.size(), listed ? std::size_t{15} : std::size_t{0});

        // A new wake counts from zero again.
        reconnection.restart();
        // remember() is not called again, so restart() has to clear the count without losing the
        // instrument.
        QCOMPARE(reconnection.attempt(enumerate, connections.connector()).outcome,
                 WakeReconnection::Outcome::TryAgain);
        QCOMPARE(reconnection.attempts(), 1u);
    }

    void anEmptySerialNumberGivesUpAtOnce() {
        WakeReconnection reconnection;
        reconnection.remember(SerialEndpoint{"/dev/ttyACM0", ""});
        bool enumerated = false;
        Connections connections;
        const auto attempt = reconnection.attempt(
            [&] {
                enumerated = true;
                // This port has an empty number too, so a plain comparison would match it. The
                // number must be checked before the ports are listed, which is why the flag has to
                // stay false.
                return std::vector<SerialEndpoint>{{"/dev/ttyACM0", ""}};
            },
            connections.connector());
        QCOMPARE(attempt.outcome, WakeReconnection::Outcome::GiveUp);
        QVERIFY(!enumerated);
        QVERIFY(connections.paths.empty());
    }

    void aFailedEnumerationIsReportedAndCounted() {
        WakeReconnection reconnection;
        reconnection.remember(kBeforeSleep);
        Connections connections;
        // attempt() has to catch the exception itself and hand its text on in enumerationFailure.
        // The lambda needs its explicit return type, since a body that only throws would be
        // deduced as void.
        const auto attempt = reconnection.attempt(
            []() -> std::vector<SerialEndpoint> { throw std::runtime_error("udev is not available"); },
            connections.connector());
        QCOMPARE(attempt.outcome, WakeReconnection::Outcome::TryAgain);
        QCOMPARE(attempt.enumerationFailure, std::string("udev is not available"));
        // A failed listing uses up an attempt, so a listing that keeps failing still reaches the
        // limit.
        QCOMPARE(reconnection.attempts(), 1u);
        QVERIFY(connections.paths.empty());
    }
};

QTEST_GUILESS_MAIN(WakeReconnectionTest)
#include "test_wake_reconnection.moc"

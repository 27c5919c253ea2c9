// Thread names as top -H, perf and gdb show them: kept whole up to the 15
// characters the system holds, cut beyond.
#include "core/thread_name.h"

#include <QtTest>
#include <pthread.h>
#include <string>
#include <thread>

class ThreadNameTest : public QObject {
    Q_OBJECT

private slots:
    void nameShownForTheThread_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << "rec-writer"
                               << "rec-writer";
        QTest::newRow("15 characters") << "engine-worker-1"
                                       << "engine-worker-1";
        // The kernel's name field holds 16 bytes with the closing zero. This 23-character name
        // keeps its first 15, "group-receive-t".
        QTest::newRow("longer, cut") << "group-receive-thread-12"
                                     << "group-receive-t";
    }

    void nameShownForTheThread() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        std::string seen;
        // Named in a thread of its own, so the test runner's thread keeps its name.
        std::thread thread([&] {
            tovrin::nameCurrentThread(name.toStdString().c_str());
            // Well above 16 bytes, so a cut comes from the naming and not from reading back.
            // Zeroed, it reads as empty if the query fails.
            char buffer[64] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            seen = buffer;
        });
        // Joined before `seen` is read; the lambda writes it by reference.
        thread.join();
        QCOMPARE(QString::fromStdString(seen), shown);
    }
};

QTEST_GUILESS_MAIN(ThreadNameTest)
#include "test_thread_name.moc"

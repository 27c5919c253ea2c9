// The worker's kept routes must always name what the hashed lookups would
// find: the channel's position in the current table and the live state the
// map holds for it now, whatever the order of the blocks, changes of the table
// or removed live states between iterations.
#include "engine/block_routes.h"

#include <QtTest>
#include <string>
#include <vector>

using namespace tovrin;

namespace {

ChannelTable tableOf(const QStringList& ids) {
    ChannelTable table;
    for (const QString& id : ids) {
        ChannelDescriptor channel;
        channel.id = id.toStdString();
        table.push_back(channel);
    }
    return table;
}

// "-" stands for an empty channel id.
std::string idOf(const QString& word) {
    return word == QStringLiteral("-") ? std::string() : word.toStdString();
}

} // namespace

class BlockRoutesTest : public QObject {
    Q_OBJECT

private slots:
    // Each step is either the channel ids of one iteration's blocks, in
    // order, or a change between iterations: "table a b c" (a new table),
    // "copy" (the table becomes a copy of the first one, so the same layout),
    // "add x" (a channel appended), "erase x" or "clear" (live states removed).
    // The first table is "a b c".
    void routesNameWhatALookupFinds_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("same order every iteration") << QStringList{"a b c", "a b c", "a b c"};
        QTest::newRow("order changes") << QStringList{"a b c", "c a b", "b", "a b c a"};
        QTest::newRow("a channel twice in one iteration") << QStringList{"a a b", "a a b", "b a a"};
        QTest::newRow("table reordered") << QStringList{"a b c", "table c b a", "a b c", "a b c"};
        QTest::newRow("channel removed from the table") << QStringList{"a b c", "table a c", "a b c", "a c"};
        QTest::newRow("channel added") << QStringList{"a b c", "add d", "a b c d", "a b c d"};
        QTest::newRow("table a copy of an earlier one") << QStringList{"a b c", "copy", "a b c", "a b c"};
        QTest::newRow("one live state removed") << QStringList{"a b c", "erase b", "a b c", "a b c"};
        QTest::newRow("all live states removed") << QStringList{"a b c", "clear", "a b c", "clear", "c b a"};
        QTest::newRow("unknown channel, then an empty id where none was kept")
            << QStringList{"x a", "- a", "a b"};
    }
    void routesNameWhatALookupFinds() {
        QFETCH(QStringList, steps);
        const ChannelTable first = tableOf({"a", "b", "c"});
        ChannelTable table = first;
        LiveStateMap states;
        BlockRoutes routes;
        for (const QString& step : steps) {
            QStringList words = step.split(QLatin1Char(' '));
            const QString verb = words.first();
            if (verb == QStringLiteral("table")) {
                words.removeFirst();
                table = tableOf(words);
                continue;
            }
            if (verb == QStringLiteral("copy")) {
                table = first;
                continue;
            }
            if (verb == QStringLiteral("add")) {
                ChannelDescriptor channel;
                channel.id = words.at(1).toStdString();
                table.push_back(channel);
                continue;
            }
            if (verb == QStringLiteral("erase")) {
                states.erase(words.at(1).toStdString());
                continue;
            }
            if (verb == QStringLiteral("clear")) {
                states.clear();
                continue;
            }
            for (int order = 0; order < words.size(); ++order) {
                const std::string id = idOf(words.at(order));
                const QByteArray where = QStringLiteral("block %1 of \"%2\"").arg(order).arg(step).toUtf8();
                BlockRoutes::Route* route = routes.find(id, static_cast<std::size_t>(order), table, states);
                const std::optional<std::size_t> position = table.positionOf(id);
                QVERIFY2((route != nullptr) == position.has_value(), where.constData());
                if (!route) {
                    continue;
                }
                QVERIFY2(route->position == *position, where.constData());
                if (route->live) {
                    const auto kept = states.find(id);
                    QVERIFY2(kept != states.end() && route->live == &kept->second, where.constData());
                } else {
                    route->live = &states[id]; // the block is accepted
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(BlockRoutesTest)
#include "test_block_routes.moc"

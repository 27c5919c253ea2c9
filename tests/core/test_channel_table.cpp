// The channel table: lookups by id against the list order, a repeated id,
// growth, and copies that must answer from their own list.
#include "core/channel_table.h"

#include <QtTest>

using namespace tovrin;

namespace {

ChannelDescriptor channel(const std::string& id, const std::string& name) {
    ChannelDescriptor descriptor;
    descriptor.id = id;
    descriptor.name = name;
    return descriptor;
}

// Three channels, the last repeating the first one's id.
ChannelTable sample() {
    return ChannelTable({channel("dev/ai1", "first"), channel("dev/ai1/voltage", "companion"),
                         channel("dev/ai1", "repeat")});
}

} // namespace

class ChannelTableTest : public QObject {
    Q_OBJECT

private slots:
    void findsByIdInListOrder_data();
    void findsByIdInListOrder();
    void copiesAnswerFromTheirOwnList();
    void growsAndClears();
    void changesInPlaceKeepTheIndex();
    void layoutNamesTheArrangementOfIds();
};

void ChannelTableTest::findsByIdInListOrder_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("position"); // -1: not in the table
    QTest::addColumn<QString>("name");
    QTest::newRow("first") << "dev/ai1" << 0 << "first";
    QTest::newRow("suffixed id is its own entry") << "dev/ai1/voltage" << 1 << "companion";
    QTest::newRow("prefix of an id") << "dev/ai" << -1 << "";
    QTest::newRow("empty id") << "" << -1 << "";
    QTest::newRow("case differs") << "DEV/AI1" << -1 << "";
}

void ChannelTableTest::findsByIdInListOrder() {
    QFETCH(QString, id);
    QFETCH(int, position);
    QFETCH(QString, name);
    const ChannelTable table = sample();
    const std::string key = id.toStdString();
    QCOMPARE(table.size(), std::size_t{3});
    QCOMPARE(table.contains(key), position >= 0);
    if (position < 0) {
        QVERIFY(table.find(key) == nullptr);
        QVERIFY(!table.positionOf(key).has_value());
        return;
    }
    QCOMPARE(table.positionOf(key), std::optional<std::size_t>(static_cast<std::size_t>(position)));
    QCOMPARE(table.find(key), &table[static_cast<std::size_t>(position)]);
    QCOMPARE(QString::fromStdString(table.find(key)->name), name);
}

void ChannelTableTest::copiesAnswerFromTheirOwnList() {
    const ChannelTable original = sample();
    ChannelTable copy = original;
    QCOMPARE(copy.find("dev/ai1/voltage"), &copy[1]);
    QVERIFY(copy.find("dev/ai1/voltage") != original.find("dev/ai1/voltage"));

    ChannelTable moved = std::move(copy);
    QCOMPARE(moved.find("dev/ai1"), &moved[0]);

    ChannelTable assigned;
    assigned = moved;
    QCOMPARE(assigned.find("dev/ai1"), &assigned[0]);
    QCOMPARE(assigned.list().size(), std::size_t{3});
}

void ChannelTableTest::growsAndClears() {
    ChannelTable table;
    QVERIFY(table.empty());
    QVERIFY(table.find("a") == nullptr);
    // Enough entries that the list moves while it grows.
    for (int k = 0; k < 100; ++k) {
        table.push_back(channel("c" + std::to_string(k), "n" + std::to_string(k)));
    }
    table.push_back(channel("c7", "repeat"));
    QCOMPARE(table.size(), std::size_t{101});
    QCOMPARE(table.find("c99"), &table[99]);
    QCOMPARE(table.find("c7")->name, std::string("n7"));
    QCOMPARE(table.back().name, std::string("repeat"));

    table.clear();
    QVERIFY(table.empty());
    QVERIFY(table.find("c7") == nullptr);
    table.push_back(channel("c7", "again"));
    QCOMPARE(table.find("c7"), &table.front());
}

void ChannelTableTest::changesInPlaceKeepTheIndex() {
    ChannelTable table = sample();
    ChannelDescriptor* companion = table.findForChange("dev/ai1/voltage");
    QVERIFY(companion != nullptr);
    companion->name = "renamed";
    for (ChannelDescriptor& entry : table.allForChange()) {
        entry.calculated = true;
    }
    QCOMPARE(table.find("dev/ai1/voltage")->name, std::string("renamed"));
    QVERIFY(table.find("dev/ai1")->calculated);
    QVERIFY(table.findForChange("missing") == nullptr);
}

// Code that keeps positions found once asks the layout whether they still
// hold: every change of which ids stand where must give a new one, and only
// a copy of the same list may share it.
void ChannelTableTest::layoutNamesTheArrangementOfIds() {
    ChannelTable table = sample();
    const std::uint64_t built = table.layout();
    ChannelTable copy = table;
    QCOMPARE(copy.layout(), built);
    table.findForChange("dev/ai1")->name = "renamed";
    table.allForChange()[1].calculated = true;
    QCOMPARE(table.layout(), built);

    QVERIFY(sample().layout() != built); // the same ids, but not this table's copy
    table.push_back(channel("dev/ai2", "second"));
    const std::uint64_t grown = table.layout();
    QVERIFY(grown != built);
    ChannelTable moved = std::move(table);
    QCOMPARE(moved.layout(), grown);
    QVERIFY(table.empty()); // NOLINT(bugprone-use-after-move): the moved-from table is defined as empty
    QVERIFY(table.layout() != grown);
    copy = moved;
    QCOMPARE(copy.layout(), grown);
    copy = ChannelTable({channel("dev/ai2", "second")});
    QVERIFY(copy.layout() != grown);
    const std::uint64_t replaced = copy.layout();
    copy.clear();
    QVERIFY(copy.layout() != replaced);
    QVERIFY(ChannelTable().layout() != ChannelTable().layout());
}

QTEST_GUILESS_MAIN(ChannelTableTest)
#include "test_channel_table.moc"

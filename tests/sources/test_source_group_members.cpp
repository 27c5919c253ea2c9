// The source group's members: which member lists are accepted, how devices
// are added and removed, how a channel finds its member, forwarded settings
// and the combined excitation preheat.
#include "group_test_support.h"

#include "tests/support/exception_text.h"

#include <QtTest>

#include <map>

using namespace tovrin;
using namespace grouptest;
using testsupport::messageOf;

namespace {

// A member from its description: "a" is the standard member of that letter,
// "null" no source at all, and "x=id/device/clock/group;..." a member named x
// with exactly those channels (none after "=" gives a member without channels).
std::unique_ptr<FakeMember> described(const QString& text, const std::shared_ptr<CallLog>& log) {
    // The text "null" must not arrive here: without an equals sign it would be passed to member()
    // like any other plain name, so sourcesOf sorts it out first.
    if (!text.contains('=')) {
        return member(text.toStdString(), log);
    }
    // For "x=x1/d/c/g;x2/d/c/g" the name is x, and the part after the equals sign splits into the
    // two specs x1/d/c/g and x2/d/c/g.
    const QString name = text.section('=', 0, 0);
    std::vector<ChannelDescriptor> channels;
    // Skipping empty parts is what makes "e=" a member without channels. Otherwise splitting the
    // empty rest would yield one empty spec, and parts[1] would be out of range.
    for (const QString& spec : text.section('=', 1).split(';', Qt::SkipEmptyParts)) {
        const QStringList parts = spec.split('/');
        // The fields are taken by position and not checked, so each spec in a row must have all
        // four.
        channels.push_back(channel(parts[0].toStdString(), parts[1].toStdString(), parts[2].toStdString(),
                                   parts[3].toStdString()));
    }
    return std::make_unique<FakeMember>(name.toStdString(), channels, log);
}

// Builds the sources in the order of the descriptions. A "null" entry keeps its place as an empty
// pointer, so the group itself has to detect it.
MemberSources sourcesOf(const QStringList& descriptions, const std::shared_ptr<CallLog>& log) {
    MemberSources sources;
    for (const QString& text : descriptions) {
        if (text == "null") {
            sources.push_back(nullptr);
        } else {
            sources.push_back(described(text, log));
        }
    }
    return sources;
}

// Joins the ids with spaces, so one comparison checks both which channels there are and their
// order. An empty list gives an empty string.
QString idsOf(const std::vector<ChannelDescriptor>& channels) {
    QStringList ids;
    for (const auto& descriptor : channels) {
        ids << QString::fromStdString(descriptor.id);
    }
    return ids.join(' ');
}

// Works on the log entries the fakes leave when they are destroyed, such as "b destroyed". A null
// source leaves none.
QStringList destroyedIn(const CallLog& log) {
    return log.entries().filter(QStringLiteral(" destroyed"));
}

using Setter = std::function<void(SourceGroup&, const std::string&)>;

// Calls to run against a group, keyed by method name. The key is also the word expected in a
// member's log entry, as in "b setInputMode b2", so it must match what the fake writes. The table
// is static, so references into it stay valid after the call.
const std::map<QString, Setter>& setters() {
    static const std::map<QString, Setter> table = {
        {"configureInput", [](SourceGroup& g, const std::string& id) { g.configureInput(id, InputConfiguration{}); }},
        {"setInputMode",
         [](SourceGroup& g, const std::string& id) { g.setInputMode(id, MeasurementType::voltage, 10.0); }},
        {"setExcitationVoltage", [](SourceGroup& g, const std::string& id) { g.setExcitationVoltage(id, 5.0); }},
        {"setBridgeSensor",
         [](SourceGroup& g, const std::string& id) { g.setBridgeSensor(id, BridgeSettings{}, 1234u); }},
    };
    return table;
}

} // namespace

// Each test builds its own group of fake members and judges it from outside: by the channels it
// lists, the text it throws and the entries the members leave in a shared call log. The order of
// those entries is part of what is tested.
class SourceGroupMembersTest : public QObject {
    Q_OBJECT

private slots:
    // Construction checks the members; a device change is checked the same
    // way against the members that stay, and a refused one changes nothing.
    // Rows without removals or additions test construction alone.
    void membersAndDeviceChanges_data() {
        // Members and additions hold descriptions for sourcesOf, while removals hold device ids
        // such as "dev-b". An empty refusal means the row must be accepted, and only then is the
        // channels column compared.
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QStringList>("removals");
        QTest::addColumn<QStringList>("additions");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("channels");

        const QStringList none;
        QTest::newRow("independent members") << QStringList{"a", "b"} << none << none << "" << "a1 a2 b1 b2";
        // Device, clock domain and sample group must differ between members, but channels of the
        // same member may share all three.
        QTest::newRow("identities shared inside one member")
            << QStringList{"x=x1/d/c/g;x2/d/c/g"} << none << none << "" << "x1 x2";
        QTest::newRow("no members") << QStringList{} << none << none << "No devices selected" << "";
        QTest::newRow("null member") << QStringList{"a", "null"} << none << none << "Missing device source" << "";
        QTest::newRow("member without channels") << QStringList{"a", "e="} << none << none
                                                 << "Device has no channels" << "";
        QTest::newRow("shared device id") << QStringList{"a", "b=b1/dev-a/clk-b/grp-b"} << none << none
                                          << "采集器设备身份重复" << "";
        QTest::newRow("shared clock domain") << QStringList{"a", "b=b1/dev-b/clk-a/grp-b"} << none << none
                                             << "独立采集器不能共享时钟域" << "";
        QTest::newRow("shared sample group") << QStringList{"a", "b=b1/dev-b/clk-b/grp-a"} << none << none
                                             << "独立采集器不能共享采样组" << "";
        // The newcomer's channel id b1 is unique, but its other three identities all clash with
        // member a. The text expected shows which of the three clashes is reported.
        QTest::newRow("device id checked before clock and group")
            << QStringList{"a", "b=b1/dev-a/clk-a/grp-a"} << none << none << "采集器设备身份重复" << "";
        // Here all four identities clash, as a2 is also a channel of the standard member a. Only
        // the channel id may be reported.
        QTest::newRow("repeated channel id checked first")
            << QStringList{"a", "b=a2/dev-a/clk-a/grp-a"} << none << none << "采集器通道身份重复，请核对设备序列号"
            << "";
        // Unlike the device, clock and group identities, a channel id may not repeat even within
        // one member.
        QTest::newRow("repeated channel id inside one member")
            << QStringList{"x=x1/d/c/g;x1/d/c/g"} << none << none << "采集器通道身份重复，请核对设备序列号" << "";

        // Members that stay keep their order and newcomers are appended: a, b, c without b and
        // with d gives a, c, d.
        QTest::newRow("remove B, add D") << QStringList{"a", "b", "c"} << QStringList{"dev-b"} << QStringList{"d"}
                                         << "" << "a1 a2 c1 c2 d1 d2";
        QTest::newRow("add only") << QStringList{"a"} << none << QStringList{"b", "c"} << ""
                                  << "a1 a2 b1 b2 c1 c2";
        QTest::newRow("remove the first") << QStringList{"a", "b"} << QStringList{"dev-a"} << none << ""
                                          << "b1 b2";
        // The newcomer reuses b1, dev-b, clk-b and grp-b. This passes only if the checks leave out
        // the member being removed.
        QTest::newRow("removed identities free for the newcomer")
            << QStringList{"a", "b"} << QStringList{"dev-b"} << QStringList{"n=b1/dev-b/clk-b/grp-b"} << ""
            << "a1 a2 b1";
        // Member m carries two devices, dev-m and dev-n. Naming only one of them is refused, since
        // a member leaves as a whole.
        QTest::newRow("partial removal")
            << QStringList{"a", "m=m1/dev-m/clk-m/grp-m;m2/dev-n/clk-m/grp-m"} << QStringList{"dev-n"} << none
            << "Cannot partially remove a device source" << "";
        // Removing dev-b alone would be valid. The unknown dev-z refuses the whole request, so b
        // has to stay as well.
        QTest::newRow("unknown device") << QStringList{"a", "b"} << QStringList{"dev-b", "dev-z"} << none
                                        << "Unknown device to disconnect" << "";
        QTest::newRow("group would be empty") << QStringList{"a"} << QStringList{"dev-a"} << none
                                              << "No devices selected" << "";
        // Only the device id clashes here. It belongs to a, which stays, so the removal of dev-b
        // does not free it.
        QTest::newRow("newcomer shares a staying device")
            << QStringList{"a", "b"} << QStringList{"dev-b"} << QStringList{"n=n1/dev-a/clk-n/grp-n"}
            << "采集器设备身份重复" << "";
        QTest::newRow("newcomer repeats a channel id")
            << QStringList{"a"} << none << QStringList{"n=a1/dev-n/clk-n/grp-n"}
            << "采集器通道身份重复，请核对设备序列号" << "";
        QTest::newRow("null newcomer") << QStringList{"a"} << none << QStringList{"null"}
                                       << "Missing device source" << "";
    }
    void membersAndDeviceChanges() {
        QFETCH(QStringList, members);
        QFETCH(QStringList, removals);
        QFETCH(QStringList, additions);
        QFETCH(QString, refusal);
        QFETCH(QString, channels);
        const auto log = std::make_shared<CallLog>();
        // Tells the two kinds of row apart. With both lists empty there is no change to apply, and
        // a refusal must then come from the constructor.
        const bool changeRow = !removals.isEmpty() || !additions.isEmpty();

        if (!changeRow && !refusal.isEmpty()) {
            const QString text = messageOf<std::invalid_argument>([&] { SourceGroup group(sourcesOf(members, log)); });
            // Null entries are subtracted because they leave no destruction entry: for "a" and
            // "null" one entry is expected.
            QCOMPARE(text, refusal);
            // The refused group took the sources over and destroyed them.
            QCOMPARE(destroyedIn(*log).size(), members.size() - members.count("null"));
            return;
        }
        SourceGroup group(sourcesOf(members, log));
        if (!changeRow) {
            QCOMPARE(idsOf(group.channels()), channels);
            return;
        }

        const QString before = idsOf(group.channels());
        std::vector<std::string> removalIds;
        for (const QString& id : removals) {
            removalIds.push_back(id.toStdString());
        }
        // The plain addresses are noted before the vector is offered to the group, so that a
        // refused change can be shown to leave the same objects in the same places. They are only
        // compared, never dereferenced.
        MemberSources newcomers = sourcesOf(additions, log);
        std::vector<const DataSource*> newcomerAddresses;
        for (const auto& source : newcomers) {
            newcomerAddresses.push_back(source.get());
        }

        if (!refusal.isEmpty()) {
            // Planning and applying must refuse with the same text. Planning runs first and leaves
            // the newcomers with the caller, so the same vector can then be offered to
            // applyDeviceChange.
            QCOMPARE(messageOf<std::invalid_argument>([&] { group.planDeviceChange(newcomers, removalIds); }), refusal);
            QCOMPARE(messageOf<std::invalid_argument>(
                         [&] { group.applyDeviceChange(std::move(newcomers), removalIds); }),
                     refusal);
            // std::move only permits the group to take the vector. After a refusal the caller must
            // still own every newcomer, at its old position, and no source may have been
            // destroyed.
            QCOMPARE(idsOf(group.channels()), before);
            QCOMPARE(newcomers.size(), newcomerAddresses.size());
            for (std::size_t i = 0; i < newcomers.size(); ++i) {
                QCOMPARE(static_cast<const DataSource*>(newcomers[i].get()), newcomerAddresses[i]);
            }
            QVERIFY(destroyedIn(*log).isEmpty());
            return;
        }

        // The plan returns the channel list the group would have after the change. The same
        // expected text is compared again once the change is applied.
        QCOMPARE(idsOf(group.planDeviceChange(newcomers, removalIds)), channels);
        QCOMPARE(idsOf(group.channels()), before); // planning changes nothing
        group.applyDeviceChange(std::move(newcomers), removalIds);
        QCOMPARE(idsOf(group.channels()), channels);
        // An accepted change takes ownership of the newcomers and leaves the caller's vector
        // empty.
        QVERIFY(newcomers.empty());
        // Counting one destruction per removed id works because, in the accepted rows, each
        // removed device is the only one of its member. A further entry would mean that a staying
        // member or a newcomer was lost.
        QCOMPARE(destroyedIn(*log).size(), removals.size());
        // The changed group runs with its new members.
        group.start();
        group.stop();
    }

    // The destructor stops the members, then destroys them last first.
    void destructionStopsThenDestroysLastFirst() {
        const auto log = std::make_shared<CallLog>();
        Members members;
        members.add(member("a", log));
        members.add(member("b", log));
        members.add(member("c", log));
        { SourceGroup group(std::move(members.owned)); }
        // The group was never started, yet each member is stopped. All stops run in member order
        // and come before the first destruction, which then goes in reverse.
        QCOMPARE(log->joined(), QStringLiteral("a stop, b stop, c stop, c destroyed, b destroyed, a destroyed"));
    }

    // A removed member is destroyed once the change is made, the last first.
    void removedMembersDestroyedLastFirst() {
        const auto log = std::make_shared<CallLog>();
        Members members;
        for (const char* letter : {"a", "b", "c", "d"}) {
            members.add(member(letter, log));
        }
        SourceGroup group(std::move(members.owned));
        // The ids are given as b, then d, but destruction is expected as d, then b.
        group.applyDeviceChange({}, {"dev-b", "dev-d"});
        // The whole log is compared, so in a group that was not started the removal must not call
        // stop on any member, nor touch a and c.
        QCOMPARE(log->joined(), QStringLiteral("d destroyed, b destroyed"));
    }

    void lookupDeviceFor_data() {
        QTest::addColumn<int>("memberCount");
        QTest::addColumn<QString>("channelId");
        QTest::addColumn<QString>("owner"); // member name, or the refusal
        // An empty id stands for no channel chosen. It can be resolved only while there is a
        // single member; with two the group refuses to pick one.
        QTest::newRow("empty id, one member") << 1 << "" << "a";
        QTest::newRow("empty id, two members") << 2 << "" << "多台采集器请先选择要设置的物理输入通道";
        QTest::newRow("channel of the second member") << 2 << "b2" << "b";
        QTest::newRow("channel of the only member") << 1 << "a1" << "a";
        QTest::newRow("unknown channel") << 2 << "z1" << "多台采集器请先选择要设置的物理输入通道";
        // Member a does list math/sum, so the id is known to the group. It is refused nevertheless
        // when there are two members.
        QTest::newRow("calculated channel") << 2 << "math/sum" << "多台采集器请先选择要设置的物理输入通道";
    }
    void lookupDeviceFor() {
        QFETCH(int, memberCount);
        QFETCH(QString, channelId);
        QFETCH(QString, owner);
        Members members;
        // This member is built by hand because it needs the additional channel math/sum. It gets
        // no call log, as this test compares addresses only.
        members.add(std::make_unique<FakeMember>(
            "a",
            std::vector<ChannelDescriptor>{channel("a1", "dev-a", "clk-a", "grp-a"),
                                           channel("math/sum", "dev-a", "clk-a", "grp-a", true)},
            nullptr));
        if (memberCount == 2) {
            members.add(member("b"));
        }
        // The addresses are taken before the sources move into the group, and stay valid because
        // moving a unique_ptr does not move its object. With one member "b" maps to null, which no
        // row looks up.
        const std::map<QString, DataSource*> byName = {{"a", members.fakes[0]},
                                                       {"b", members.fakes.size() > 1 ? members.fakes[1] : nullptr}};
        SourceGroup group(std::move(members.owned));
        const std::string id = channelId.toStdString();
        // The owner column holds either a member name or a refusal text. If it is a key of the
        // map, the lookup has to succeed.
        if (byName.count(owner)) {
            // Comparing addresses proves that the group hands out the member itself. While the
            // group is stopped, both functions must give the same answer.
            QCOMPARE(&group.lookupDeviceFor(id), byName.at(owner));
            QCOMPARE(&group.deviceFor(id), byName.at(owner));
        } else {
            QCOMPARE(messageOf<std::invalid_argument>([&] { group.lookupDeviceFor(id); }), owner);
            QCOMPARE(messageOf<std::invalid_argument>([&] { group.deviceFor(id); }), owner);
        }
    }

    // Device operations act on one instrument: the group refuses them as any
    // source without the feature does, and the callers use deviceFor.
    void deviceOperationsAreNotForwarded() {
        // The explicit std::move is needed: a field of a local object is not moved implicitly on
        // return, and a vector of unique_ptr cannot be copied.
        SourceGroup group([] {
            Members members;
            members.add(member("a"));
            return std::move(members.owned);
        }());
        QCOMPARE(messageOf<std::logic_error>([&] { group.readTeds(); }),
                 QStringLiteral("此数据源不支持读取 TEDS 电子铭牌"));
        QVERIFY(!group.supportsTeds());
        QVERIFY(!group.supportsPortableCalibration());
    }

    // Each setter reaches the owning member only, with its own arguments;
    // a member's refusal passes through; while running nothing is forwarded.
    void settersForwarded_data() {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<int>("memberCount");
        QTest::addColumn<QString>("channelId");
        QTest::addColumn<QString>("call");
        // The rows come from the setter table, so a setter added there is tested with one and with
        // two members without further changes here.
        for (const auto& [name, setter] : setters()) {
            Q_UNUSED(setter);
            const QByteArray tag = name.toUtf8();
            QTest::newRow(tag + ", second of two members") << name << 2 << "b2" << "b " + name + " b2";
            // The expected entry ends in a space because the empty channel id is forwarded
            // unchanged, as in "a setInputMode ".
            QTest::newRow(tag + ", only member, no channel chosen") << name << 1 << "" << "a " + name + " ";
        }
    }
    void settersForwarded() {
        QFETCH(QString, setter);
        QFETCH(int, memberCount);
        QFETCH(QString, channelId);
        QFETCH(QString, call);
        const auto log = std::make_shared<CallLog>();
        Members members;
        for (int i = 0; i < memberCount; ++i) {
            members.add(member(std::string(1, char('a' + i)), log));
        }
        // The last member is the owner in both kinds of row: b for the channel b2, and a when it
        // is the only member and the id is empty.
        FakeMember& owner = *members.fakes.back();
        SourceGroup group(std::move(members.owned), std::make_shared<StepClock>());
        const Setter& apply = setters().at(setter);
        const std::string id = channelId.toStdString();

        apply(group, id);
        QCOMPARE(log->joined(), call);

        // The failure is set on the owner alone, so its text can reach the caller only if the call
        // went to that member and the group did not replace the error.
        owner.setterFailure = "member refuses";
        QCOMPARE(messageOf<std::logic_error>([&] { apply(group, id); }), QStringLiteral("member refuses"));
        // Must be cleared here, or the setter call after the stop at the end would throw as well.
        owner.setterFailure.clear();

        group.start();
        // Removes the entries of the earlier setter calls, so that the filter below sees only what
        // is forwarded while the group runs.
        log->clear();
        QCOMPARE(messageOf<std::logic_error>([&] { apply(group, id); }), QStringLiteral("请先停止采集"));
        // Even an empty change is refused while running.
        QCOMPARE(messageOf<std::logic_error>([&] { group.planDeviceChange({}, {}); }),
                 QStringLiteral("请先停止采集"));
        QVERIFY(log->entries().filter(setter).isEmpty());
        group.stop();
        apply(group, id);
        // The count is one because the log was cleared after the start and the refused call left
        // no entry: only the call after the stop counts.
        QCOMPARE(log->entries().filter(setter).size(), 1);
    }

    // Preheat is offered when any member offers it, on only when every
    // capable member has it on, and switched on the capable members in order.
    void preheatCombined_data() {
        QTest::addColumn<QString>("members"); // per member: '-' incapable, '0' capable and off, '1' capable and on
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("switchedOn");
        // Without a capable member the state must be off, although "every capable member is on"
        // would hold trivially for none.
        QTest::newRow("no capable member") << "--" << false << false << "";
        QTest::newRow("capable and on, incapable") << "1-" << true << true << "a preheat on";
        QTest::newRow("incapable, capable and on") << "-1" << true << true << "b preheat on";
        // The call goes to a as well, although it is already on: members are not skipped for their
        // present state.
        QTest::newRow("one of two capable is off") << "10" << true << false << "a preheat on, b preheat on";
        QTest::newRow("both capable are on") << "11" << true << true << "a preheat on, b preheat on";
        QTest::newRow("the only member is off") << "0" << true << false << "a preheat on";
    }
    void preheatCombined() {
        QFETCH(QString, members);
        QFETCH(bool, supported);
        QFETCH(bool, on);
        QFETCH(QString, switchedOn);
        const auto log = std::make_shared<CallLog>();
        Members owned;
        for (int i = 0; i < members.size(); ++i) {
            auto& fake = owned.add(member(std::string(1, char('a' + i)), log));
            // The reference stays usable because the fake lives on the heap; only its owning
            // pointer is moved into the group later.
            fake.preheatCapable = members[i] != '-';
            fake.preheatOn = members[i] == '1';
        }
        SourceGroup group(std::move(owned.owned));
        QCOMPARE(group.supportsExcitationPreheat(), supported);
        QCOMPARE(group.excitationPreheat(), on);
        // With no capable member this must neither throw nor reach anyone, hence the empty log
        // expected for "--".
        group.setExcitationPreheat(true);
        QCOMPARE(log->joined(), switchedOn);
        // After switching on, the state equals the support: true for "10", where both are now on,
        // and still false for "--".
        QCOMPARE(group.excitationPreheat(), supported);
    }

    // A member's preheat failure stops the switching there; switching is
    // allowed while the group runs.
    void preheatFailureAndRunningGroup() {
        const auto log = std::make_shared<CallLog>();
        Members members;
        for (const char* letter : {"a", "b", "c"}) {
            members.add(member(letter, log)).preheatCapable = true;
        }
        members.fakes[1]->preheatFailure = "excitation fault";
        SourceGroup group(std::move(members.owned), std::make_shared<StepClock>());
        group.start();
        // Drops the entries written during the start, so that the comparison below covers the
        // preheat calls alone.
        log->clear();
        QCOMPARE(messageOf<std::runtime_error>([&] { group.setExcitationPreheat(true); }),
                 QStringLiteral("excitation fault"));
        // The entry for b is there although its call failed, and there is none for c: the group
        // does not go on after the failure, nor does it switch a off again.
        QCOMPARE(log->joined(), QStringLiteral("a preheat on, b preheat on"));
        members.fakes[1]->preheatFailure.clear();
        // With the fault cleared, a repeated call has to get past b to c. The combined state is on
        // only if all three capable members are on, so the check that follows covers c too.
        group.setExcitationPreheat(true);
        QVERIFY(group.excitationPreheat());
        group.stop();
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(SourceGroupMembersTest)
#include "test_source_group_members.moc"

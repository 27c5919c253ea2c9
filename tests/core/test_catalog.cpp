// The compiled-in translation catalogue: every text the code passes to tr()
// or trStdString() has both translations, and every entry is well formed.
#include "core/catalog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QtTest>

#include <map>

using namespace tovrin::desktop;

namespace {

// The folders whose code shows texts to the user.
const QStringList kSourceFolders = {"core", "sources", "recording", "engine", "desktop", "app"};

// Returns an empty string when the variable is unset, and canonicalPath() also returns one when
// the folder does not exist. Callers therefore have to check the result before trusting a scan of
// it.
QString projectRoot() {
    // TOVRIN_TEST_DATA is this tests folder, two levels below the root.
    const QString testData = qEnvironmentVariable("TOVRIN_TEST_DATA");
    if (testData.isEmpty()) {
        return {};
    }
    return QDir(testData + QStringLiteral("/../..")).canonicalPath();
}

// The text a C++ string literal's body stands for (escapes resolved).
QString unescapeLiteral(const QString& body) {
    // Works on UTF-8 bytes rather than characters. Every byte of a multi-byte character is 0x80 or
    // above, so none can be mistaken for a backslash and Chinese text is copied through unchanged.
    QByteArray bytes;
    const QByteArray utf8 = body.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        // A backslash with nothing after it is kept as it is, so the read of the next byte below
        // stays in range.
        if (c != '\\' || i + 1 >= utf8.size()) {
            bytes.append(c);
            continue;
        }
        // Advancing i here consumes the escaped character too. The source characters \\n thus give
        // a backslash and the letter n, not a backslash and a line break.
        const char next = utf8[++i];
        switch (next) {
        case 'n': bytes.append('\n'); break;
        case 't': bytes.append('\t'); break;
        case 'r': bytes.append('\r'); break;
        case '0': bytes.append('\0'); break;
        default: bytes.append(next); break; // \" \\ \'
        }
    }
    return QString::fromUtf8(bytes);
}

// Every literal text passed to tr() or trStdString(), with the first file
// that passes it. Adjacent literals are joined as the compiler joins them.
std::map<QString, QString> translatedLiterals(const QString& root) {
    // The lookbehind rejects longer identifiers that merely end in tr, such as attr("x"), while
    // QObject::tr("x") still matches. The closing parenthesis must follow the last literal, so
    // calls with a variable or a further argument are not collected. Group 1 holds the whole run
    // of adjacent literals.
    static const QRegularExpression call(QStringLiteral(
        R"re((?<![A-Za-z0-9_])(?:tr|trStdString)\s*\(\s*((?:(?:u8)?"(?:[^"\\\n]|\\.)*"\s*)+)\))re"));
    // Splits such a run into its pieces; group 1 is the body without quotes or the u8 prefix.
    static const QRegularExpression literal(QStringLiteral(R"re((?:u8)?"((?:[^"\\\n]|\\.)*)")re"));
    std::map<QString, QString> found;
    for (const QString& folder : kSourceFolders) {
        const QString path = root + QLatin1Char('/') + folder;
        // A missing folder is skipped silently, so a wrong root yields an empty map rather than an
        // error.
        if (!QFileInfo(path).isDir()) {
            continue;
        }
        QDirIterator files(path, {"*.cpp", "*.h", "*.mm"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            QFile source(file);
            if (!source.open(QIODevice::ReadOnly)) {
                continue;
            }
            const QString code = QString::fromUtf8(source.readAll());
            auto calls = call.globalMatch(code);
            while (calls.hasNext()) {
                QString text;
                auto parts = literal.globalMatch(calls.next().captured(1));
                while (parts.hasNext()) {
                    // Each piece is unescaped on its own before joining, so tr("a" "b") is looked
                    // up as "ab".
                    text += unescapeLiteral(parts.next().captured(1));
                }
                // emplace() leaves an existing key alone, which is what keeps the first file for a
                // text used in several places.
                found.emplace(text, QDir(root).relativeFilePath(file));
            }
        }
    }
    return found;
}

// Sorting lets a translation reorder its placeholders: "%2 / %1" and "%1 of %2" both give %1, %2.
// Repeats stay in the list, so "%1 %1" does not equal "%1". A percent sign without a number from 1
// up, as in "50%", is ignored.
QStringList placeholders(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("%[1-9][0-9]*"));
    QStringList list;
    auto matches = placeholder.globalMatch(text);
    while (matches.hasNext()) {
        list.append(matches.next().captured());
    }
    list.sort();
    return list;
}

// What is wrong with the catalogue's entry for key; empty when nothing.
QString entryProblem(const QJsonObject& catalog, const QString& key) {
    const QJsonValue value = catalog.value(key);
    if (value.isUndefined()) {
        return QStringLiteral("missing");
    }
    if (!value.isObject()) {
        return QStringLiteral("not an object");
    }
    const QJsonObject entry = value.toObject();
    const QStringList expected = placeholders(key);
    // The first faulty language ends the check, so an entry reports one problem at a time.
    for (const QString language : {"en", "zh_TW", "zh_CN"}) {
        const QJsonValue translation = entry.value(language);
        // Only zh_CN may be absent. Once present, it must pass the same checks as the other two.
        if (translation.isUndefined() && language == QStringLiteral("zh_CN")) {
            continue;
        }
        if (!translation.isString() || translation.toString().isEmpty()) {
            return language + QStringLiteral(" empty or missing");
        }
        if (placeholders(translation.toString()) != expected) {
            return language + QStringLiteral(" placeholders differ");
        }
    }
    return {};
}

} // namespace

// The second test goes from the code to the catalogue and the third walks the catalogue itself, so
// entries that no scanned call uses are checked as well.
class CatalogTest : public QObject {
    Q_OBJECT

private slots:
    void catalogueIsCompiledIn() {
        const QJsonObject& catalog = loadCatalog();
        QVERIFY(catalog.value(QStringLiteral("OK")).isObject());
        QCOMPARE(&loadCatalog(), &catalog); // parsed once
    }

    void everyTranslatedTextOfTheCodeHasAnEntry() {
        const QString root = projectRoot();
        // QVERIFY2 leaves the test function on failure, so nothing is scanned under a wrong root.
        QVERIFY2(QFileInfo(root + QStringLiteral("/core/translation.h")).exists(),
                 qPrintable(QStringLiteral("project root not found: ") + root));
        const auto literals = translatedLiterals(root);
        // The scan itself must see the code, or this test would prove nothing.
        QVERIFY(literals.count(QStringLiteral("电位计")) == 1);

        const QJsonObject& catalog = loadCatalog();
        QStringList problems;
        // Problems are gathered first and reported together, so one run lists every faulty text.
        for (const auto& [text, file] : literals) {
            const QString problem = entryProblem(catalog, text);
            if (!problem.isEmpty()) {
                // The three-argument arg() replaces all markers in one pass. Chained calls would
                // also substitute a %2 or %3 that belongs to the quoted text.
                problems.append(QStringLiteral("%1: \"%2\" (%3)").arg(file, text, problem));
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("\n") + problems.join(QLatin1Char('\n'))));
    }

    void everyEntryIsWellFormed() {
        const QJsonObject& catalog = loadCatalog();
        QStringList problems;
        for (auto it = catalog.begin(); it != catalog.end(); ++it) {
            const QString key = it.key();
            QString problem = entryProblem(catalog, key);
            QStringList keyPlaceholders = placeholders(key);
            // removeDuplicates() returns how many items it removed: "%1 %1" gives 1.
            // entryProblem() cannot notice this, because translations that repeat the placeholder
            // equally match the key.
            if (problem.isEmpty() && keyPlaceholders.removeDuplicates() > 0) {
                problem = QStringLiteral("key repeats a placeholder");
            }
            if (!problem.isEmpty()) {
                problems.append(QStringLiteral("\"%1\" (%2)").arg(key, problem));
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("\n") + problems.join(QLatin1Char('\n'))));
    }

    // Simplified-Chinese overrides exist only for the framework's English
    // texts; the application's own texts are already simplified Chinese.
    void overridesBelongToEnglishTexts() {
        const QJsonObject& catalog = loadCatalog();
        static const QRegularExpression han(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
        QStringList problems;
        for (auto it = catalog.begin(); it != catalog.end(); ++it) {
            // One Han character anywhere in the key marks it as Chinese. A value that is no object
            // turns into an empty one here and is left to everyEntryIsWellFormed().
            if (it.value().toObject().contains(QStringLiteral("zh_CN")) && it.key().contains(han)) {
                problems.append(it.key());
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(CatalogTest)
#include "test_catalog.moc"

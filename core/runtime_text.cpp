/*
 * Translates texts whose variable parts were already filled in, by recovering those parts and
 * putting them into the translated template. translateRuntimeText tries a direct lookup first,
 * then matches the text against patterns built from the catalogue keys that have placeholders, and
 * fillIn assembles the result. The patterns are built on first use and shared by later calls.
 * translateCoreLabel sits in front of this path and lets through only labels from a fixed set, so
 * that other names are not translated by accident.
 */
#include "core/runtime_text.h"

#include "core/catalog.h"
#include "core/current_language.h"
#include "core/language_codes.h"
#include "core/translation.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace tovrin::desktop {

namespace {

// The digits are taken greedily, so "%12" is one placeholder and not "%1" followed by a 2, while
// "%0" is plain text. Keys and translations are both scanned with this expression, which keeps
// their placeholder names comparable.
const QRegularExpression& placeholderExpression() {
    static const QRegularExpression expression(QStringLiteral("%[1-9][0-9]*"));
    return expression;
}

// A catalogue text with placeholders, as a pattern that captures what a
// filled-in text put in each placeholder.
struct PlaceholderPattern {
    QString key;
    QRegularExpression pattern;
    QStringList placeholders; // in order of appearance in the key
};

// Turns each key into an expression piece by piece: "A%1B%2" becomes "A(.*?)B(.*?)" with the
// placeholders "%1" and "%2" listed in the same order as the capture groups.
std::vector<PlaceholderPattern> buildPatterns() {
    std::vector<PlaceholderPattern> patterns;
    const QJsonObject& catalog = loadCatalog();
    for (auto it = catalog.begin(); it != catalog.end(); ++it) {
        const QString key = it.key();
        PlaceholderPattern entry;
        QString expression;
        qsizetype literalStart = 0;
        auto matches = placeholderExpression().globalMatch(key);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // Escaped so that brackets, dots and other special characters in the key match
            // themselves.
            expression += QRegularExpression::escape(
                key.mid(literalStart, match.capturedStart() - literalStart));
            // Each group takes the shortest value that still lets the rest match; the anchoring
            // makes a placeholder at the end reach the end of the text.
            expression += QStringLiteral("(.*?)");
            entry.placeholders.append(match.captured());
            literalStart = match.capturedEnd();
        }
        // Keys without placeholders are left to the direct lookup in translateRuntimeText.
        if (entry.placeholders.isEmpty()) {
            continue;
        }
        expression += QRegularExpression::escape(key.mid(literalStart));
        // Anchored on the whole text, so that a value ending in a line break is
        // captured whole rather than stopping before it.
        entry.pattern = QRegularExpression(QRegularExpression::anchoredPattern(expression),
                                           QRegularExpression::DotMatchesEverythingOption);
        entry.pattern.optimize();
        entry.key = key;
        patterns.push_back(std::move(entry));
    }
    // Longer, more specific texts first; equal lengths keep catalogue order.
    std::stable_sort(patterns.begin(), patterns.end(),
                     [](const PlaceholderPattern& a, const PlaceholderPattern& b) {
                         // The first match wins, so a short key such as a lone "%1", which matches
                         // every text, must come after the more specific ones.
                         return a.key.size() > b.key.size();
                     });
    return patterns;
}

// The patterns hold keys and no translations, so the same list serves every language.
const std::vector<PlaceholderPattern>& placeholderPatterns() {
    static const std::vector<PlaceholderPattern> patterns = buildPatterns();
    return patterns;
}

// translated with each placeholder replaced by the value captured for it
// (empty for one the key does not have).
QString fillIn(const QString& translated, const QHash<QString, QString>& values) {
    // Only the translated template is scanned, never the inserted values. With "%2 / %1", "%1" as
    // 3 and "%2" as the literal text "%1", the result is "%1 / 3". Values are looked up by name,
    // so a translation may reorder or repeat placeholders.
    QString result;
    qsizetype copied = 0;
    auto matches = placeholderExpression().globalMatch(translated);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += translated.mid(copied, match.capturedStart() - copied);
        result += values.value(match.captured());
        copied = match.capturedEnd();
    }
    result += translated.mid(copied);
    return result;
}

// Entries are compared as complete texts, so a label the core words differently passes through
// untranslated until it is added here too.
const QSet<QString>& coreLabels() {
    static const QSet<QString> labels = {
        QStringLiteral("拉压力"),
        QStringLiteral("加速度 X"),
        QStringLiteral("加速度 Y"),
        QStringLiteral("加速度 Z"),
        QStringLiteral("力 1"),
        QStringLiteral("力 2"),
        QStringLiteral("力 3"),
        QStringLiteral("力 4"),
        QStringLiteral("VMT620（模拟）"),
        QStringLiteral("振动设备（模拟）"),
        QStringLiteral("四通道设备（模拟）"),
        QStringLiteral("测力传感器（模拟）"),
        QStringLiteral("三轴加速度传感器（模拟）"),
        QStringLiteral("LVDT 位移传感器（模拟）"),
        QStringLiteral("模拟信号"),
        QStringLiteral("多类型采集器（模拟）"),
        QStringLiteral("数字运算"),
        QStringLiteral("固件电气换算"),
        QStringLiteral("桥式输入"),
        QStringLiteral("桥式输入（原始码）"),
        QStringLiteral("固件校准电压"),
        QStringLiteral("设备电气标定"),
        QStringLiteral("手动配置传感器"),
        QStringLiteral("未设置传感器参数"),
        QStringLiteral("未绑定（显示原始码）"),
        QStringLiteral("Butterworth IIR 低通"),
        QStringLiteral("软件运算"),
        QStringLiteral("软件滤波"),
    };
    return labels;
}

} // namespace

QString translateRuntimeText(const QString& text) {
    // Held in a variable because the pointer handed to tr is valid only while this byte array
    // exists.
    const QByteArray utf8 = text.toUtf8();
    const QString direct = tr(utf8.constData());
    // An unchanged text may mean that there is no direct entry, so the search goes on to the
    // patterns.
    if (direct != text) {
        return direct;
    }
    const QString language = currentLanguage();
    if (language == kSimplifiedChinese) {
        return text;
    }
    for (const PlaceholderPattern& entry : placeholderPatterns()) {
        const QRegularExpressionMatch match = entry.pattern.match(text);
        if (!match.hasMatch()) {
            continue;
        }
        const QJsonValue translated =
            loadCatalog().value(entry.key).toObject().value(language);
        if (!translated.isString()) {
            // No translation for this language: the text stays as written
            // rather than becoming empty.
            return text;
        }
        QHash<QString, QString> values;
        for (qsizetype i = 0; i < entry.placeholders.size(); ++i) {
            // Group 0 is the whole match, so placeholder i is found in group i + 1.
            values.insert(entry.placeholders[i], match.captured(static_cast<int>(i) + 1));
        }
        return fillIn(translated.toString(), values);
    }
    return text;
}

QString translateCoreLabel(const std::string& label) {
    static const char* const kLowPassSuffix = " · 低通";
    const QString text = QString::fromStdString(label);
    const QString suffix = QString::fromUtf8(kLowPassSuffix);
    if (text.endsWith(suffix)) {
        // "力 1 · 低通" has 8 characters and the suffix 5, which leaves "力 1", a known label; it and
        // the suffix are then translated separately. If the base is not in the set, the text is
        // returned whole, suffix included.
        const QString base = text.chopped(suffix.size());
        if (coreLabels().contains(base)) {
            return translateRuntimeText(base) + tr(kLowPassSuffix);
        }
    }
    if (coreLabels().contains(text)) {
        return translateRuntimeText(text);
    }
    return text;
}

} // namespace tovrin::desktop

/*
 * Keeps the interface language in QSettings under one key. Reading turns an unknown code into
 * simplified Chinese, while writing refuses it. Each access opens its own QSettings object, so
 * nothing is cached here between calls.
 */
#include "core/language_settings.h"

#include "core/language_codes.h"

#include <QSettings>

namespace tovrin::desktop {

namespace {

const QString kLanguageKey = QStringLiteral("ui/language");

QSettings applicationSettings() {
    return QSettings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement"));
}

bool isSupported(const QString& language) {
    return language == kSimplifiedChinese || language == kTraditionalChinese ||
           language == kEnglish;
}

} // namespace

QString savedLanguage() {
    const QVariant stored = applicationSettings().value(kLanguageKey);
    return supportedLanguageOrDefault(stored.toString());
}

bool saveLanguage(const QString& language) {
    if (!isSupported(language)) {
        return false;
    }
    QSettings settings = applicationSettings();
    settings.setValue(kLanguageKey, language);
    // setValue may change only memory at first, so the status is read after sync, when a failed
    // write can show.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString languageDisplayName(const QString& language) {
    if (language == kEnglish) {
        return QStringLiteral("English");
    }
    if (language == kTraditionalChinese) {
        return QStringLiteral("繁體中文");
    }
    return QStringLiteral("简体中文");
}

} // namespace tovrin::desktop

#pragma once

// The translation catalogue compiled into the executable: one member per
// source text, each an object with the members "en" and "zh_TW" and, for the
// framework's English texts, "zh_CN".

#include <QJsonObject>

namespace tovrin::desktop {

// The parsed catalogue. Loaded once, on whichever thread first asks; a
// missing or malformed catalogue is a broken build and ends the program.
const QJsonObject& loadCatalog();

} // namespace tovrin::desktop

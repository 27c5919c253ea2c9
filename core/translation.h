#pragma once

// Translation helpers: every interface text is written in simplified Chinese
// and passed through these.

#include <QString>

#include <string>

namespace tovrin::desktop {

// The translation of a UTF-8 source text in the application's context, also
// before the application object exists.
QString tr(const char* sourceText);

// The UTF-8 bytes of tr(); for texts that travel as exception messages or
// core strings.
std::string trStdString(const char* sourceText);

} // namespace tovrin::desktop

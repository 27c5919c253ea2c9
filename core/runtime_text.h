#pragma once

// Translation of texts that were put together at run time.

#include <QString>

#include <string>

namespace tovrin::desktop {

// The translation of a text that may have been filled in at run time: the
// catalogue's own entry when there is one; otherwise, outside simplified
// Chinese, the translation of the catalogue text with numbered placeholders
// that the text fills in, with the filled-in values kept. A text nothing
// matches stays as it is.
QString translateRuntimeText(const QString& text);

// The translation of a fixed label the measurement core produces (channel,
// device and sensor names of the sources, scale and processing methods),
// also with a filtered channel's " · 低通" suffix. Any other label, such as a
// name the user gave, is answered unchanged.
QString translateCoreLabel(const std::string& label);

} // namespace tovrin::desktop

#pragma once

// The program reads its arguments as text. A file name whose bytes are not
// UTF-8 (a Latin-1 or GBK name from an older system) would come out of that
// text as other bytes, so that the program would open or create a file of
// another name; such an argument is refused instead.

#include <QString>
#include <optional>

namespace tovrin::desktop {

// The first argument (the program excluded) whose bytes do not survive the
// way to text and back, shown with those bytes as \xNN; none when all do.
std::optional<QString> argumentNotKept(int argc, char* argv[]);

} // namespace tovrin::desktop

#pragma once

// Columns that share a table's width as equally as they can, none narrower
// than its title needs with the header's font and padding. When the titles
// need more than the table's width, the table scrolls sideways instead of
// cutting them.

class QTableView;

namespace tovrin::desktop {

// Keeps the table's columns fitted from now on: on every resize of the table
// and every change of its titles.
void fitColumnsAboveTitles(QTableView& table);

} // namespace tovrin::desktop

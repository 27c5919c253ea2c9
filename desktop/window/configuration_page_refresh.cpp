// The configuration page's share of the window's channel-list change and
// refresh.
#include "desktop/window/configuration_page.h"

namespace tovrin::desktop {

void ConfigurationPage::syncChannelModel(const WindowTick& /*tick*/) {}

void ConfigurationPage::pruneDrafts(const WindowTick& /*tick*/) {}

void ConfigurationPage::rebuildChannelTable() {}

void ConfigurationPage::refreshEditors(const WindowTick& /*tick*/) {}

bool ConfigurationPage::hasPendingSettings() const { return false; }

} // namespace tovrin::desktop

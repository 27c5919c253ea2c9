#pragma once

// The little-endian helpers moved to core; this header keeps older includes building.
#include "core/little_endian.h"

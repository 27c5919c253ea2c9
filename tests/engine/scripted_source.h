// The scripted source is shared with the controller tests.
#pragma once

#include "tests/support/scripted_source.h"

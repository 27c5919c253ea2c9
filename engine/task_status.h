#pragma once

// The task states the snapshot carries are the task recorder's own records.
#include "engine/task_recorder_types.h"

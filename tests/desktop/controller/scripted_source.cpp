// The controller tests run their engines on the engine tests' scripted source.
#include "tests/engine/scripted_source.cpp"

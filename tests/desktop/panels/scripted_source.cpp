// The panel tests run their controllers on the engine tests' scripted source.
#include "tests/engine/scripted_source.cpp"

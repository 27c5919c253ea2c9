#pragma once

// Registers the compiled-in resource bundle that holds the brand wordmark
// (":/brand/tovrin-wordmark.png") and symbol (":/brand/tovrin-symbol.png").
// Safe to call more than once. Declared outside any namespace because the
// resource initialiser it wraps must be named from there.
void tovrinRegisterBrandResource();

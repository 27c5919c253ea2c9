#pragma once

// Registers the compiled-in resource bundle that holds the images the style
// sheets name (":/ui/check.png", the arrows). Safe to call more than once.
// Declared outside any namespace because the resource initialiser it wraps
// must be named from there.
void tovrinRegisterUiResource();

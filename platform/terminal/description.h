// The terminal's description: the one the terminfo library finds for TERM,
// else one in a place the distributions keep them that the library does not
// search, else the one the viewer carries for TERM's family.
#pragma once
#include <span>

namespace quire::terminal {

// A compiled terminfo entry built into the viewer, under its type's name.
struct CarriedDescription {
    const char* type;
    std::span<const unsigned char> compiled;
};

// The entries carried, made from the build system's own when it was configured.
extern const std::span<const CarriedDescription> CarriedDescriptions;

// Loads the description of the terminal TERM names for the library's
// capability look-ups (setupterm on standard output). False when there is
// none: TERM unset, or naming a type that is nowhere and of no family the
// viewer carries a description for.
bool SetUpDescription();

}  // namespace quire::terminal

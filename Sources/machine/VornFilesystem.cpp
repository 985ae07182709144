/*
 * The constructor runs reset, so both share one starting state.
 */
#include "VornFilesystem.hpp"

VornFilesystem::VornFilesystem() { reset(); }
void VornFilesystem::reset() {}

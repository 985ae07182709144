#pragma once
// The ghost's Abacus part of the demonstration: start Abacus, load the accounts, change a
// sales figure, quit.
#include "ql/QLGhost.hpp"

QLGhostScript abacusGhost();

// Functions the driver calls whose modules are not built yet; each has a
// weak do-nothing default in pending_found.cpp until the real one lands.
#pragma once

#include "interp/vars.h"

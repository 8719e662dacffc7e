// pending_epf.h: what the channels and the big-file runner use from other
// modules. Their headers declare it; pending_epf.cpp gives weak stand-ins
// for what is not defined yet.
#pragma once

#include "console/console.h"
#include "frontend/passt.h"
#include "frontend/token.h"
#include "interp/driver.h"
#include "interp/exec.h"

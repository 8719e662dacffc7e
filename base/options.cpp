// The options record (see options.h).
#include "base/options.h"

qov_options qov_opt = {0, 0, 0, 0, 0, 0, 0, 1};

#include "matrix/det_inv.h"

#include "det_inv_literal.h"

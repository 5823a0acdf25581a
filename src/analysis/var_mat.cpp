#include "analysis/var_mat.h"

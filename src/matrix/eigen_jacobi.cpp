#include "matrix/eigen_jacobi.h"

#pragma once
#include <cstdint>
#include "app/analysis_state.h"
namespace tesmera {
/// DET_INV transcribed literally: one term at a time, the permutation table advanced as written.
void det_inv_literal(int16_t n, const VarMatrix& matrix, double& det, VarMatrix& inverse,
                     int16_t& status);
}  // namespace tesmera

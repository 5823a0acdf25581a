// tests of DET_INV: written by the determinant work

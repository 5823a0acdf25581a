// tests of eigen_jacobi: written by the eigen solver work

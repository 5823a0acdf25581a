// tests of VAR_MAT

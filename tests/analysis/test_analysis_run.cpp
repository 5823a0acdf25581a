// tests of the analysis run

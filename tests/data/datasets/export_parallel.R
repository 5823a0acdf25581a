# Writes NAME.r_parallel.csv beside the data sets (run once: Rscript export_parallel.R): the
# parallel-analysis line of each data set from R's own generator, 20000 simulated data sets of
# the data set's size, independent normal variables with its population variances (variance 1
# for the correlation kind), the 95th percentile (nearest rank, quantile type 1) of each ranked
# eigenvalue of the population covariance or the correlation matrix; and how far a line of 1000
# draws strays from it: the standard deviation of the percentile over the 20 blocks of 1000
# draws. One line per component: kind, k, threshold, standard deviation at 1000 draws.
set.seed(20240607)
draws <- 20000
for (name in c("usarrests", "lifecyclesavings", "swiss", "longley", "iris", "mtcars")) {
  x <- as.matrix(read.csv(paste0(name, ".csv"), header = FALSE))
  m <- nrow(x); n <- ncol(x)
  sd <- sqrt(apply(x, 2, var) * (m - 1) / m)
  out <- character(0)
  for (kind in c("cov", "cor")) {
    eig <- matrix(0, draws, n)
    for (d in 1:draws) {
      z <- matrix(rnorm(m * n), m, n)
      if (kind == "cov") z <- sweep(z, 2, sd, "*")
      s <- if (kind == "cov") cov(z) * (m - 1) / m else cor(z)
      eig[d, ] <- eigen(s, symmetric = TRUE, only.values = TRUE)$values
    }
    line <- apply(eig, 2, quantile, probs = 0.95, type = 1)
    block <- rep(1:(draws / 1000), each = 1000)
    spread <- apply(eig, 2, function(e) sd(tapply(e, block, quantile, probs = 0.95, type = 1)))
    for (k in 1:n) out <- c(out, paste(kind, k, sprintf("%.6g", line[k]), sprintf("%.3g", spread[k]),
                                       sep = ","))
  }
  writeLines(out, paste0(name, ".r_parallel.csv"))
}
cat(R.version.string, "\n")

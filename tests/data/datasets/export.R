# Writes the fixtures of this folder from R's datasets package (run once: Rscript export.R).
# NAME.csv: the raw numbers; NAME.r_eigen.csv: R's eigen() of the population covariance and
# of the correlation matrix, one line per component: kind, k, eigenvalue, eigenvector.
sets <- list(
  usarrests = USArrests,
  lifecyclesavings = LifeCycleSavings,
  swiss = swiss,
  longley = longley,
  iris = iris[, 1:4],
  mtcars = mtcars[, 1:10]
)
for (name in names(sets)) {
  x <- as.matrix(sets[[name]])
  write.table(x, file = paste0(name, ".csv"),
              sep = ",", quote = FALSE, row.names = FALSE, col.names = FALSE)
  n <- ncol(x); m <- nrow(x)
  out <- character(0)
  for (kind in c("cov", "cor")) {
    s <- if (kind == "cov") cov(x) * (m - 1) / m else cor(x)
    e <- eigen(s, symmetric = TRUE)
    for (k in 1:n) out <- c(out, paste(c(kind, k, sprintf("%.17g", e$values[k]),
                                         sprintf("%.17g", e$vectors[, k])), collapse = ","))
  }
  writeLines(out, paste0(name, ".r_eigen.csv"))
}
cat(R.version.string, "\n")

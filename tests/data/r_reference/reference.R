# Writes the R reference values of this folder (run once here: Rscript reference.R).
# adequacy.csv: psych::KMO and psych::cortest.bartlett of each data set of ../datasets:
#   name, kmo, chisq, df, p, then each variable's kmo.
# varimax.csv: stats::varimax (Kaiser normalisation, eps 1e-14, at most 100000 sweeps) of the
#   first K loadings (eigenvector * sqrt(eigenvalue)) of the population covariance or the
#   correlation matrix: name, kind, K, the variables (1-based, joined by ':'), then the varimax
#   criterion of R's normalised rotated loadings, sum_j [mean(z^4) - mean(z^2)^2].
suppressMessages(library(psych))
sets <- c("usarrests", "lifecyclesavings", "swiss", "longley", "iris", "mtcars")
criterion <- function(z) sum(colMeans(z^4) - colMeans(z^2)^2)
adequacy <- character(0)
rotations <- character(0)
g <- function(x) sprintf("%.17g", x)
for (name in sets) {
  x <- as.matrix(read.csv(file.path("..", "datasets", paste0(name, ".csv")), header = FALSE))
  m <- nrow(x); n <- ncol(x)
  k <- KMO(cor(x))
  b <- cortest.bartlett(cor(x), n = m)
  adequacy <- c(adequacy, paste(c(name, g(k$MSA), g(b$chisq), g(b$df), g(b$p.value),
                                  g(k$MSAi)), collapse = ","))
  tables <- c(combn(n, 2, simplify = FALSE), list(seq_len(n)))
  for (vars in tables) {
    for (kind in c("cov", "cor")) {
      y <- x[, vars, drop = FALSE]
      s <- if (kind == "cov") cov(y) * (m - 1) / m else cor(y)
      e <- eigen(s, symmetric = TRUE)
      l <- e$vectors %*% diag(sqrt(pmax(e$values, 0)))
      for (K in 2:min(3, length(vars))) {
        v <- varimax(l[, 1:K, drop = FALSE], normalize = TRUE, eps = 1e-14)
        z <- unclass(v$loadings) / sqrt(rowSums(l[, 1:K, drop = FALSE]^2))
        rotations <- c(rotations, paste(c(name, kind, K, paste(vars, collapse = ":"),
                                          g(criterion(z))), collapse = ","))
      }
    }
  }
}
writeLines(adequacy, "adequacy.csv")
writeLines(rotations, "varimax.csv")
cat(R.version.string, "psych", as.character(packageVersion("psych")), "\n")

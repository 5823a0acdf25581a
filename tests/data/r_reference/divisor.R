# Writes prcomp.csv (run once here: Rscript divisor.R): the sample (divisor m - 1) principal
# components of each data set of ../datasets by stats::prcomp, for the covariance kind
# (prcomp(x)) and the correlation kind (prcomp(x, scale. = TRUE)): name, kind, then the n
# eigenvalues sdev^2, the n absolute scores of the first row (x[1, ], centred, and standardised
# for the correlation kind), and the n standard deviations sd(x); 17 significant digits.
sets <- c("usarrests", "lifecyclesavings", "swiss", "longley", "iris", "mtcars")
g <- function(x) sprintf("%.17g", x)
out <- character(0)
for (name in sets) {
  x <- as.matrix(read.csv(file.path("..", "datasets", paste0(name, ".csv")), header = FALSE))
  for (kind in c("cov", "cor")) {
    p <- prcomp(x, center = TRUE, scale. = kind == "cor")
    out <- c(out, paste(c(name, kind, g(p$sdev^2), g(abs(p$x[1, ])), g(apply(x, 2, sd))),
                        collapse = ","))
  }
}
writeLines(out, "prcomp.csv")

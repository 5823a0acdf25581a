#!/bin/sh
# The whole tesmera-cli process, timed with hyperfine: --help (start-up alone) and the analysis
# of a 1000 x 10 variables file in both kinds. Compare with the whole analysis under the literal
# expansion (tesmera-bench --benchmark_filter=literal) for the ratio.
#   bench/bench_cli_process.sh [BUILD_DIR]
set -eu
build=${1:-build}
cli="$build/bin/tesmera-cli"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# Seeded data with three shared factors, as in bench_analysis.cpp.
python3 - "$folder/data.csv" <<'PY'
import random, sys
r = random.Random(20240611)
lines = ["1000,10"]
for _ in range(1000):
    f1, f2, f3 = r.random(), r.random(), r.random()
    lines.append(",".join("%.6f" % (5 + v * f1 + (v * 3 % 7) * f2 + (v * 5 % 11) * 0.5 * f3 + r.random())
                          for v in range(1, 11)))
open(sys.argv[1], "w", newline="").write("\r\n".join(lines) + "\r\n")
PY
hyperfine -N --warmup 10 --min-runs 50 \
  "$cli --help" \
  "$cli -o /dev/null $folder/data.csv" \
  "$cli --correlation -o /dev/null $folder/data.csv"

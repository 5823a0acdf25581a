#!/bin/sh
# The large engine on whole processes: a 1,000,000 x 20 CSV (a header row, values with 10
# significant digits) through `tesmera-cli --table --json`, on every CPU and on two
# (taskset -c 0,1), its peak memory, the time at 1, 4 and 16 million rows, and the peers on the
# same file in the same hyperfine run: numpy (loadtxt + cov + eigh), pandas (read_csv + numpy)
# and R (data.table::fread + prcomp), each where it is installed.
#   bench/large_table.sh [BUILD_DIR] [--no-peers] [--no-rows]
# Needs hyperfine and GNU time (scripts/install-deps); the data are made with Debian's numpy
# (python3-numpy), about 240 MB per million rows, in a temporary folder removed at the end.
set -eu
build=${1:-build}
cli="$(cd "$build/bin" && pwd)/tesmera-cli"
peers=1
rows=1
for arg in "$@"; do
  case $arg in
    --no-peers) peers=0 ;;
    --no-rows) rows=0 ;;
  esac
done
py=/usr/bin/python3
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

make_table() {  # ROWS FILE
  "$py" - "$1" "$2" <<'PY'
import sys
import numpy as np
rows, out = int(sys.argv[1]), sys.argv[2]
rng = np.random.default_rng(20240611)
cols = 20
scale = np.arange(1, cols + 1)
with open(out, "w") as f:
    f.write(",".join("v%d" % (i + 1) for i in range(cols)) + "\n")
    for start in range(0, rows, 250000):
        k = min(250000, rows - start)
        x = rng.standard_normal((k, 1)) * scale * 0.5 + rng.standard_normal((k, cols)) * scale + np.arange(cols) * 10
        np.savetxt(f, x, fmt="%.10g", delimiter=",")
PY
}

make_table 1000000 "$folder/t1.csv"
ls -l "$folder/t1.csv"
echo "== tesmera-cli, all CPUs ($(nproc)) and two CPUs"
hyperfine -N --warmup 2 --runs 10 \
  "$cli --table --json -o /dev/null $folder/t1.csv" \
  "taskset -c 0,1 $cli --table --json -o /dev/null $folder/t1.csv"
echo "== peak memory (kB)"
/usr/bin/time -v "$cli" --table --json -o /dev/null "$folder/t1.csv" 2>&1 | grep "Maximum resident"
/usr/bin/time -v taskset -c 0,1 "$cli" --table --json -o /dev/null "$folder/t1.csv" 2>&1 | grep "Maximum resident"

if [ "$peers" = 1 ]; then
  echo "== side by side with the peers"
  cat > "$folder/np.py" <<PY
import numpy as np
x = np.loadtxt("$folder/t1.csv", delimiter=",", skiprows=1)
w, v = np.linalg.eigh(np.cov(x, rowvar=False))
print(w[-1])
PY
  cat > "$folder/pd.py" <<PY
import numpy as np, pandas as pd
x = pd.read_csv("$folder/t1.csv").to_numpy()
w, v = np.linalg.eigh(np.cov(x, rowvar=False))
print(w[-1])
PY
  cat > "$folder/dt.R" <<R
x <- data.table::fread("$folder/t1.csv")
p <- prcomp(x)
print(p\$sdev[1])
R
  set -- "$cli --table --json -o /dev/null $folder/t1.csv"
  "$py" -c "import numpy" 2>/dev/null && set -- "$@" "$py $folder/np.py"
  "$py" -c "import pandas" 2>/dev/null && set -- "$@" "$py $folder/pd.py"
  command -v Rscript >/dev/null && Rscript -e 'library(data.table)' >/dev/null 2>&1 &&
    set -- "$@" "Rscript $folder/dt.R"
  hyperfine -N --warmup 1 --runs 3 "$@"
  echo "== peak memory of the peers (kB)"
  "$py" -c "import numpy" 2>/dev/null && /usr/bin/time -v "$py" "$folder/np.py" 2>&1 | grep "Maximum resident"
  "$py" -c "import pandas" 2>/dev/null && /usr/bin/time -v "$py" "$folder/pd.py" 2>&1 | grep "Maximum resident"
  command -v Rscript >/dev/null && /usr/bin/time -v Rscript "$folder/dt.R" 2>&1 | grep "Maximum resident"
fi

if [ "$rows" = 1 ]; then
  echo "== linear in the rows: 1, 4 and 16 million"
  # The larger files are the first one repeated: the same values, the same bytes per row.
  for n in 4 16; do
    : > "$folder/t$n.csv"
    head -n 1 "$folder/t1.csv" > "$folder/t$n.csv"
    i=0
    while [ $i -lt $n ]; do tail -n +2 "$folder/t1.csv" >> "$folder/t$n.csv"; i=$((i + 1)); done
  done
  hyperfine -N --warmup 1 --runs 5 \
    "$cli --table --json -o /dev/null $folder/t1.csv" \
    "$cli --table --json -o /dev/null $folder/t4.csv" \
    "$cli --table --json -o /dev/null $folder/t16.csv"
  /usr/bin/time -v "$cli" --table --json -o /dev/null "$folder/t16.csv" 2>&1 | grep "Maximum resident"
fi

#!/usr/bin/env bash
# mpirun with three ranks writes the very bytes of one process with one thread (flow rows
# included; the database's rows too), and a failing experiment under mpirun exits non-zero with one line and no file.
set -euo pipefail
cli=$1
study=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
as_root=()
if [ "$(id -u)" -eq 0 ]; then as_root=(--allow-run-as-root); fi
mpi=(mpirun -np 3 --oversubscribe "${as_root[@]}")

"$cli" experiment "$study" --out "$dir/one.csv" --db "$dir/one.sqlite" --jobs 1 --summary --quiet >"$dir/one.txt"
"${mpi[@]}" "$cli" experiment "$study" --out "$dir/mpi.csv" --db "$dir/mpi.sqlite" --summary --quiet >"$dir/mpi.txt"
cmp "$dir/one.csv" "$dir/mpi.csv"
cmp "$dir/one.txt" "$dir/mpi.txt"
# The database's results, row for row (its experiment table names the start and the command).
results() {
  sqlite3 "$1" 'SELECT * FROM runs; SELECT * FROM entities; SELECT * FROM periods;
                SELECT * FROM series_values ORDER BY run, period, entity, series;'
}
results "$dir/one.sqlite" >"$dir/one.rows"
results "$dir/mpi.sqlite" >"$dir/mpi.rows"
test -s "$dir/one.rows"
cmp "$dir/one.rows" "$dir/mpi.rows"

cp "$(dirname "$study")"/*.xml "$dir/"
# The money-flow rows, read from each rank's runs, too.
sed 's|<Output |<Output Flows="taxes,cash release" |' "$study" >"$dir/flows.xml"
"$cli" experiment "$dir/flows.xml" --out "$dir/flows-one.csv" --jobs 1 --quiet
"${mpi[@]}" "$cli" experiment "$dir/flows.xml" --out "$dir/flows-mpi.csv" --quiet
grep -q ',flow:cash release,' "$dir/flows-one.csv"
cmp "$dir/flows-one.csv" "$dir/flows-mpi.csv"

# A DataYears beyond what the reader allows is refused before any run, on every rank.
sed 's|<Sweep |<Sweep Target="Settings" Attribute="DataYears" Values="10,-5"/><Sweep |' "$study" >"$dir/bad.xml"
if "${mpi[@]}" "$cli" experiment "$dir/bad.xml" --out "$dir/bad.csv" --quiet 2>"$dir/bad.err"; then
  echo "a failing experiment under mpirun exited with 0"; exit 1
fi
test ! -e "$dir/bad.csv"
grep -q "brennic-cli: " "$dir/bad.err"

# A rank that cannot read what rank 0 reads (a file its node does not see) ends the job with
# one line from rank 0, rather than leaving rank 0 waiting for its answers.
sed 's|Model="[^"]*"|Model="absent.xml"|' "$study" >"$dir/blind.xml"
cat >"$dir/ranks.sh" <<EOF
#!/usr/bin/env bash
study="$study"
if [ "\$OMPI_COMM_WORLD_RANK" != 0 ]; then study="$dir/blind.xml"; fi
exec "$cli" experiment "\$study" --out "$dir/blind.csv" --quiet
EOF
chmod +x "$dir/ranks.sh"
if timeout 300 "${mpi[@]}" "$dir/ranks.sh" 2>"$dir/blind.err"; then
  echo "a rank that could not start left the job exiting with 0"; exit 1
fi
test ! -e "$dir/blind.csv"
test "$(grep -c 'brennic-cli: ' "$dir/blind.err")" -eq 1
grep -q "brennic-cli: rank 1: .*absent.xml" "$dir/blind.err"
echo "mpirun: same bytes; failure: $(grep 'brennic-cli: ' "$dir/bad.err" | head -1); $(grep 'brennic-cli: ' "$dir/blind.err")"

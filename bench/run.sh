#!/usr/bin/env bash
# make bench: times our reader and our conversion in each dialect against tinyobjloader (and
# assimp's export, when assimp-utils is installed) on figure-like files of 100k, 1M and 10M
# triangles, and prints wall time, peak memory and the ratios; convert of the 1M file with its
# positions rounded to 4 places beside the numbers as read (time and bytes written); then the
# writing pass, interleaved (convert at each thread count, into a fresh folder and over old
# outputs, beside dd writing as many bytes) on the 1M and 5M files; then animate of a walk of 120 frames of a 50k-triangle figure
# beside convert -j of the same frames, and the frames rendered on 8 cores one frame a POV-Ray (as
# before) and in slices of frames; and the 3D view of the 1M-triangle figure under Xvfb: its first
# picture and its orbit's frames a second.
#
#   bench/run.sh BUILD_DIR [--quick]      --quick: only the 100k and 1M files
#
# BUILD_DIR is a Release build holding cli/marlquin-cli and bench/'s tools. The files are made
# once into bench/data/ and kept until make_figure changes; conversions run on links to them in
# bench/data/scratch/, because convert writes beside its source.
set -euo pipefail

usage() { echo "usage: bench/run.sh BUILD_DIR [--quick]" >&2; exit 2; }
[ $# -eq 1 ] || [ $# -eq 2 ] || usage
quick=false
if [ $# -eq 2 ]; then [ "$2" = --quick ] || usage; quick=true; fi
[ -d "$1" ] || usage
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
data=$here/data
scratch=$data/scratch

cli=$build/cli/marlquin-cli
make_figure=$build/bench/make_figure
measure=$build/bench/measure
tinyobj=$build/bench/tinyobj_parse
window_convert=$build/bench/window_convert
view3d_speed=$build/bench/view3d_speed
for tool in "$make_figure" "$measure"; do
  [ -x "$tool" ] || { echo "bench: $tool is missing: build $build first (make bench)" >&2; exit 2; }
done
[ -x "$cli" ] || echo "bench: $cli is missing: its rows will fail" >&2
have_tinyobj=false; [ -x "$tinyobj" ] && have_tinyobj=true
$have_tinyobj || echo "bench: no tinyobj_parse (make bench installs tinyobjloader)" >&2
have_assimp=false; command -v assimp >/dev/null && have_assimp=true
have_povray=false; command -v povray >/dev/null && have_povray=true
assimp_limit=1000000 # assimp takes about 8 s per million triangles: larger files skip its row

dialects=(0 1 2 4)
dialect_names=("TriMap macro mesh" "uvPOV mesh" "mesh2" "POV-Ray 3.7 mesh2")

# NAME TRIANGLES ENDING: makes data/NAME.obj and .mtl unless they are newer than make_figure.
generate() {
  local name=$1 triangles=$2 ending=$3
  [ "$data/$name.obj" -nt "$make_figure" ] && [ "$data/$name.mtl" -nt "$make_figure" ] && return
  echo "generating $name.obj ($triangles triangles)" >&2
  mkdir -p "$data/new"
  "$make_figure" "$triangles" "$data/new/$name.obj" "$ending"
  mv "$data/new/$name.obj" "$data/new/$name.mtl" "$data/"
  rmdir "$data/new"
}

# NAME: a scratch folder holding links to data/NAME.obj and .mtl and nothing else.
scratch_copy() {
  local dir=$scratch/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  for ext in obj mtl; do ln "$data/$1.$ext" "$dir/" 2>/dev/null || cp "$data/$1.$ext" "$dir/"; done
  echo "$dir"
}

# Removes what a conversion wrote beside the links.
clean_outputs() { find "$1" -mindepth 1 ! -name '*.obj' ! -name '*.mtl' -exec rm -rf {} +; }

# measure ARGS...: prints the row; when the command ran, sets row_seconds and row_peak_ratio
# (the first and third numbers, counted back from the end past one column per --ref).
measure_row() {
  local row refs=0 arg
  for arg; do
    [ "$arg" = -- ] && break
    [ "$arg" = --ref ] && refs=$((refs + 1))
  done
  row_seconds="" row_peak_ratio=""
  if row=$("$measure" "$@"); then
    row_seconds=$(awk -v k=$((refs + 2)) '{ print $(NF - k) }' <<<"$row")
    row_peak_ratio=$(awk -v k=$refs '{ print $(NF - k) }' <<<"$row")
  fi
  echo "$row"
}

# Results kept for the targets at the end, as "FILE:WHAT" -> value.
declare -A seconds peak_ratio gap_ms median output_size

columns() { printf '%-44s %8s %9s %10s' "$1" "best s" "peak MB" "peak/file"; shift; printf ' %9s' "$@"; echo; }

# NAME RUNS: the table of one file.
bench_file() {
  local name=$1 runs=$2 obj=$data/$1.obj
  local triangles bytes ending="LF" tiny="-" assimp="-" dir refs titles
  triangles=$(sed -n 's/^# Figure.*: \([0-9]*\) triangles.*/\1/p;q' "$obj")
  bytes=$(stat -c %s "$obj")
  grep -q $'\r' <(head -c 4096 "$obj") && ending="CR LF"
  echo
  printf '%s: %d triangles, %.1f MB, %s line ends (best of %d)\n' "$name.obj" "$triangles" \
    "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" "$ending" "$runs"

  titles=("/tinyobj")
  $have_assimp && titles+=("/assimp")
  columns "" "${titles[@]}"
  if $have_tinyobj; then
    measure_row -n "$runs" --label "tinyobjloader parse (triangulation off)" --file "$obj" -- "$tinyobj" "$obj"
    tiny=${row_seconds:--}
  fi
  seconds[$name:tinyobj]=$tiny
  if $have_assimp && [ "$triangles" -le $assimp_limit ]; then
    dir=$(scratch_copy "$name")
    measure_row -n 1 --label "assimp export OBJ to PLY (one run)" --file "$obj" \
      -- assimp export "$dir/$name.obj" "$dir/$name.ply"
    assimp=${row_seconds:--}
    rm -rf "$dir"
  elif $have_assimp; then
    printf '%-44s %s\n' "assimp export OBJ to PLY" "not run on files this large"
  fi

  refs=(--ref "$tiny")
  $have_assimp && refs+=(--ref "$assimp")
  measure_row -n "$runs" --label "marlquin info (reading alone)" --file "$obj" "${refs[@]}" -- "$cli" info -q "$obj"
  seconds[$name:info]=$row_seconds
  dir=$(scratch_copy "$name")
  for i in "${!dialects[@]}"; do
    local t=${dialects[$i]}
    measure_row -n "$runs" --label "marlquin convert -t $t (${dialect_names[$i]})" --file "$obj" "${refs[@]}" \
      -- "$cli" convert -y -q -t "$t" "$dir/$name.obj"
    seconds[$name:convert$t]=$row_seconds
    peak_ratio[$name:convert$t]=$row_peak_ratio
    if [ "$t" = 4 ] && $have_povray && [ "$triangles" -le 1000000 ]; then
      measure_row -n 1 --label "POV-Ray 3.7 parses and renders it (32x24)" --file "$obj" \
        -- povray -D +W32 +H24 +L"$dir" +I"$dir/$name.pov" +O"$dir/$name.png"
      # as marlquin render and the window's Render Preview have POV-Ray render it
      measure_row -n 1 --label "POV-Ray 3.7 renders it (320x240, anti-aliased)" --file "$obj" \
        -- povray -D +W320 +H240 +A0.1 +AM2 +R3 -J +L"$dir" +I"$dir/$name.pov" +O"$dir/$name.png"
    fi
    clean_outputs "$dir"
  done
  rm -rf "$dir"
}

# NAME RUNS: four files converted one at a time and four at once, first with the threads each file
# gets by default (all cores for one file at a time, a quarter each for four), then with one each.
bench_batch() {
  local name=$1 runs=$2 dir jobs threads key
  dir=$(scratch_copy "$name")
  for i in 1 2 3 4; do ln -f "$dir/$name.obj" "$dir/part$i.obj"; done
  echo
  printf 'four links to %s.obj converted with -t 2, %d cores (best of %d)\n' "$name" "$(nproc)" "$runs"
  columns "" "/-j 1"
  for threads in all 1; do
    for jobs in 1 4; do
      key=batch:$threads:j$jobs
      local options=(-j "$jobs")
      [ "$threads" = all ] || options+=(--threads "$threads")
      measure_row -n "$runs" --label "marlquin convert ${options[*]}" --ref "${seconds[batch:$threads:j1]:--}" \
        -- "$cli" convert -y -q -t 2 "${options[@]}" "$dir"/part{1,2,3,4}.obj
      seconds[$key]=$row_seconds
      clean_outputs "$dir"
    done
  done
  rm -rf "$dir"
}

# A number to two decimals, or "-" for none.
hundredths() { if [[ $1 =~ ^[0-9.]+$ ]]; then printf '%.2f' "$1"; else echo -; fi; }

# The bytes of the files a conversion wrote into DIR.
output_bytes() { find "$1" -maxdepth 1 -type f \( -name '*.inc' -o -name '*.pov' \) -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'; }

# NAME ROUNDS DIALECTS THREADS: the writing pass, every command once a round in turn and its median
# quoted: dd writing each dialect's bytes into a fresh file, tinyobjloader's parse, and convert -t
# each of DIALECTS at each of THREADS ("default": no --threads), into a fresh folder and over the
# outputs of its previous run; then the ratios.
bench_writing() {
  local name=$1 rounds=$2 obj dir plan t n options bytes label
  local -a dialect_list thread_list
  read -r -a dialect_list <<<"$3"
  read -r -a thread_list <<<"$4"
  obj=$data/$name.obj
  dir=$(scratch_copy "$name")
  plan=$dir/plan
  : >"$plan"
  for t in "${dialect_list[@]}"; do
    mkdir -p "$dir/over$t"
    "$cli" convert -y -q -t "$t" -o "$dir/over$t" "$dir/$name.obj" >/dev/null
    bytes=$(output_bytes "$dir/over$t")
    output_size[$name:$t]=$bytes
    printf 'dd of the -t %s output (%.0f MiB)\trm -f %s\tdd if=/dev/zero of=%s bs=1M iflag=count_bytes count=%s status=none\n' \
      "$t" "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')" "$dir/dd.out" "$dir/dd.out" "$bytes" >>"$plan"
  done
  $have_tinyobj && printf 'tinyobjloader parse\t\t%s %s\n' "$tinyobj" "$obj" >>"$plan"
  for t in "${dialect_list[@]}"; do
    for n in "${thread_list[@]}"; do
      options="-t $t"
      [ "$n" = default ] || options+=" --threads $n"
      printf 'convert %s, fresh folder\trm -rf %s; mkdir %s\t%s convert -y -q %s -o %s %s\n' "$options" "$dir/fresh" \
        "$dir/fresh" "$cli" "$options" "$dir/fresh" "$dir/$name.obj" >>"$plan"
      printf 'convert %s, over old outputs\t\t%s convert -y -q %s -o %s %s\n' "$options" "$cli" "$options" \
        "$dir/over$t" "$dir/$name.obj" >>"$plan"
    done
  done
  echo
  printf '%s.obj, the writing pass: medians of %d interleaved rounds, %d cores usable\n' "$name" "$rounds" "$(nproc)"
  printf '%-52s %8s %8s %8s %9s %10s\n' "" "median s" "fastest" "slowest" "peak MB" "peak/file"
  local table
  table=$("$measure" --plan "$plan" -n "$rounds" --file "$obj") || { echo "$table"; rm -rf "$dir"; return; }
  echo "$table"
  while IFS= read -r row; do
    label=$(sed 's/ *$//' <<<"${row:0:52}")
    median[$name:$label]=$(awk '{ print $(NF - 4) }' <<<"$row")
    peak_ratio[$name:$label]=$(awk '{ print $NF }' <<<"$row")
  done <<<"$table"
  echo
  printf '%-52s %9s %9s %9s %9s\n' "ratios of the medians" "/dd" "over/fresh" "/1 thread" "/tinyobj"
  for t in "${dialect_list[@]}"; do
    for n in "${thread_list[@]}"; do
      options="-t $t"
      [ "$n" = default ] || options+=" --threads $n"
      local fresh=${median[$name:convert $options, fresh folder]} over=${median[$name:convert $options, over old outputs]}
      local dd=${median[$name:dd of the -t $t output ($(awk -v b="${output_size[$name:$t]}" 'BEGIN { printf "%.0f", b / 1048576 }') MiB)]:-}
      local one=${median[$name:convert -t $t --threads 1, fresh folder]:-}
      printf '%-52s %9s %9s %9s %9s\n' "convert $options" "$(hundredths "$(ratio "$fresh" "$dd")")" \
        "$(hundredths "$(ratio "$over" "$fresh")")" "$(hundredths "$(ratio "$fresh" "$one")")" \
        "$(hundredths "$(ratio "$fresh" "${median[$name:tinyobjloader parse]:-}")")"
    done
  done
  rm -rf "$dir"
}

# NAME RUNS: convert in the default dialect with the numbers as read and with the positions rounded
# to 4 decimal places: the time and the bytes written, the rounded beside the unrounded.
bench_rounding() {
  local name=$1 runs=$2 dir options plain_seconds="-" plain_bytes="" bytes row
  dir=$(scratch_copy "$name")
  echo
  printf '%s.obj converted with the positions rounded (best of %d)\n' "$name" "$runs"
  columns "" "/as read" "output MB" "/as read"
  for options in "" "--round-vertices 4"; do
    measure_row -n "$runs" --label "marlquin convert${options:+ $options}" --file "$data/$name.obj" --ref "$plain_seconds" \
      -- "$cli" convert -y -q $options "$dir/$name.obj" >"$dir/row"
    bytes=$(output_bytes "$dir")
    row=$(cat "$dir/row")
    printf '%s %9.1f %9s\n' "$row" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" "$(hundredths "$(ratio "$bytes" "${plain_bytes:-}")")"
    if [ -z "$options" ]; then plain_seconds=${row_seconds:--}; plain_bytes=$bytes; fi
    clean_outputs "$dir"
  done
  rm -rf "$dir"
}

# FRAMES TRIANGLES: a walk of FRAMES frames of a figure of TRIANGLES triangles, made once into
# data/walk/ (walk_1.obj ...), each frame's figure a step further along x.
generate_walk() {
  local frames=$1 triangles=$2 walk=$data/walk k
  [ -f "$walk/walk_$frames.obj" ] && [ "$walk/walk_$frames.obj" -nt "$make_figure" ] && return
  echo "generating a walk of $frames frames of $triangles triangles" >&2
  rm -rf "$walk"
  mkdir -p "$walk"
  for k in $(seq 1 "$frames"); do "$make_figure" "$triangles" "$walk/walk_$k.obj" --crlf --pose "$k"; done
}

# FRAMES RUNS: animate of the walk's frames beside convert -j of the same frames, both with -j as
# many as the cores; then --render -j of all frames, with its frames per second and the share of
# the cores it kept busy (the CPU time of it and its children over the wall time of all cores).
bench_animation() {
  local frames=$1 runs=$2 dir cores timing real user sys f
  cores=$(nproc)
  dir=$scratch/walk
  rm -rf "$dir"
  mkdir -p "$dir"
  for f in "$data"/walk/*; do ln "$f" "$dir/" 2>/dev/null || cp "$f" "$dir/"; done
  echo
  printf '%d frames of a %d-triangle figure, -t 4, -j %d (best of %d)\n' "$frames" 50000 "$cores" "$runs"
  columns "" "/convert"
  measure_row -n "$runs" --label "marlquin convert -j $cores (each frame alone)" \
    -- "$cli" convert -y -q -t 4 -j "$cores" "$dir"/walk_*.obj
  seconds[walk:convert]=$row_seconds
  clean_outputs "$dir"
  # Each run starts afresh, as the first run of an animation does.
  measure_row -n "$runs" --label "marlquin animate -j $cores" --ref "${seconds[walk:convert]:--}" \
    -- sh -c 'rm -rf "$1/walk.pov" "$1/walk.ini" "$1/walk_frames"; shift; exec "$@"' sh "$dir" \
    "$cli" animate -y -q -t 4 -j "$cores" "$dir"/walk_*.obj
  seconds[walk:animate]=$row_seconds
  # POV-Ray 3.7 pauses at its start and between its parsing, rendering and writing, so a process
  # per frame leaves its core idle at times. Measured on 8 cores (taskset): as animate rendered
  # until now, 8 POV-Rays of one frame each, against animate's slices of consecutive frames, two
  # one-threaded POV-Rays per core; pictures of 640x480.
  if $have_povray && [ "$cores" -ge 8 ]; then
    local way label
    for way in frame-each sliced; do
      rm -f "$dir"/walk_*.png
      if [ "$way" = frame-each ]; then
        label="8 POV-Rays of one frame each (as before)"
        timing=$({ TIMEFORMAT='%R %U %S'; time taskset -c 0-7 sh -c 'cd "$1" && seq 1 "$2" | xargs -P 8 -I{} povray walk.ini +SF{} +EF{} +WT1' \
          sh "$dir" "$frames" >/dev/null 2>&1; } 2>&1 | tail -n 1)
      else
        label="animate --render --threads 8 (slices)"
        timing=$({ TIMEFORMAT='%R %U %S'; time taskset -c 0-7 "$cli" animate -y -q -t 4 --threads 8 --render "$dir"/walk_*.obj \
          >/dev/null 2>&1; } 2>&1 | tail -n 1)
      fi
      read -r real user sys <<<"$timing"
      cpu_share=$(awk -v u="$user" -v s="$sys" -v r="$real" 'BEGIN { printf "%.4f", (u + s) / (r * 8) }')
      seconds[walk:render:$way]=$real
      printf '%-44s %8.2f s  %6.1f frames/s  %4.0f%% of 8 cores busy\n' "$label" \
        "$real" "$(awk -v f="$frames" -v r="$real" 'BEGIN { print f / r }')" "$(awk -v s="$cpu_share" 'BEGIN { print 100 * s }')"
    done
  fi
  rm -rf "$dir"
}

# NAME RUNS: a Convert from the main window (offscreen, default Priority 500) beside the command
# line's convert -t 1, and the longest time in that run between two servings of pending events.
bench_window() {
  local name=$1 runs=$2 dir summary best="" gap="" i run_s run_gap
  [ -x "$window_convert" ] || { echo "bench: no window_convert (a build without the window program)" >&2; return; }
  dir=$(scratch_copy "$name")
  echo
  printf '%s.obj converted from the main window, offscreen (best of %d; the run alone, without Qt'"'"'s start)\n' "$name" "$runs"
  for i in $(seq "$runs"); do
    summary=$(QT_QPA_PLATFORM=offscreen "$window_convert" "$dir/$name.obj" 2>&1 | grep '^run ' || true)
    echo "  $summary"
    run_s=$(sed -n 's/^run \([0-9.]*\) s.*/\1/p' <<<"$summary")
    [ -n "$run_s" ] || continue
    if [ -z "$best" ] || awk -v a="$run_s" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$run_s; fi
    # the longest gap of any run
    run_gap=$(sed -n 's/.*longest gap \([0-9.]*\) ms.*/\1/p' <<<"$summary")
    if [ -z "$gap" ] || awk -v a="$run_gap" -v b="$gap" 'BEGIN { exit !(a > b) }'; then gap=$run_gap; fi
  done
  seconds[$name:window]=$best
  gap_ms[$name]=$gap
  rm -rf "$dir"
}

# NAME RUNS: the 3D view of NAME.obj under Xvfb (Mesa's llvmpipe) at 800x600: the time from the end
# of the import to its first picture, and the frames a second of an orbit (best of RUNS).
bench_view3d() {
  local name=$1 runs=$2 line first fps i
  [ -x "$view3d_speed" ] || { echo "bench: no view3d_speed (a build without the window program)" >&2; return; }
  echo
  printf '%s.obj in the 3D view, 800x600 under Xvfb with Mesa'"'"'s llvmpipe (best of %d)\n' "$name" "$runs"
  for i in $(seq "$runs"); do
    line=$("$here/../tools/x-session.sh" env QT_QPA_PLATFORM=xcb "$view3d_speed" "$data/$name.obj" 2>/dev/null || true)
    echo "  $line"
    first=$(sed -n 's/.*first picture \([0-9.]*\) s.*/\1/p' <<<"$line")
    fps=$(sed -n 's/.*orbit \([0-9.]*\) frames.*/\1/p' <<<"$line")
    [ -n "$first" ] || continue
    if [ -z "${view3d_first:-}" ] || awk -v a="$first" -v b="$view3d_first" 'BEGIN { exit !(a < b) }'; then view3d_first=$first; fi
    if [ -z "${view3d_fps:-}" ] || awk -v a="$fps" -v b="$view3d_fps" 'BEGIN { exit !(a > b) }'; then view3d_fps=$fps; fi
  done
}

# LABEL VALUE LIMIT at-most|at-least: one line of the targets.
target() {
  local verdict
  if ! [[ $2 =~ ^[0-9.]+$ ]]; then printf '  %-58s %s\n' "$1" "not measured"; return; fi
  verdict=$(awk -v v="$2" -v l="$3" -v k="$4" 'BEGIN { ok = k == "at-most" ? v <= l : v >= l; print ok ? "met" : "MISSED" }')
  printf '  %-58s %6.2f  (%s %s)  %s\n' "$1" "$2" "${4/-/ }" "$3" "$verdict"
}

# A / B, or nothing when either is missing.
ratio() {
  if [[ $1 =~ ^[0-9.]+$ && $2 =~ ^[0-9.]+$ ]]; then awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; fi
}

generate figure-100k 100000 --crlf
generate figure-1m-lf 1000000 --lf
generate figure-1m-crlf 1000000 --crlf
$quick || generate figure-10m 10000000 --crlf

bench_file figure-100k 5
bench_file figure-1m-lf 5
bench_file figure-1m-crlf 5
bench_rounding figure-1m-lf 5
bench_window figure-1m-lf 5
bench_view3d figure-1m-lf 3
generate figure-5m 5000000 --lf
bench_writing figure-1m-lf "$($quick && echo 5 || echo 9)" "1 2 4" "1 2 4 8 default"
bench_writing figure-5m "$($quick && echo 3 || echo 5)" "2" "1 2 8 default"
generate_walk 120 50000
bench_animation 120 5
if ! $quick; then
  bench_file figure-10m 2
  bench_batch figure-1m-lf 5
fi

echo
echo "Targets"
for name in figure-1m-lf figure-1m-crlf; do
  target "$name: convert -t 2 time / tinyobjloader parse" "$(ratio "${seconds[$name:convert2]}" "${seconds[$name:tinyobj]}")" 0.5 at-most
  target "$name: info time / tinyobjloader parse" "$(ratio "${seconds[$name:info]}" "${seconds[$name:tinyobj]}")" 0.25 at-most
  target "$name: convert -t 2 peak memory / file size" "${peak_ratio[$name:convert2]}" 1.25 at-most
done
# The median of NAME's row LABEL over that of row OF.
median_ratio() { ratio "${median[$1:$2]:-}" "${median[$1:$3]:-}"; }
dd_2=$(awk -v b="${output_size[figure-1m-lf:2]:-0}" 'BEGIN { printf "%.0f", b / 1048576 }')
target "figure-1m-lf: convert -t 2 --threads 8 / dd of its bytes" \
  "$(median_ratio figure-1m-lf "convert -t 2 --threads 8, fresh folder" "dd of the -t 2 output ($dd_2 MiB)")" 2.0 at-most
for t in 1 2 4; do
  target "figure-1m-lf: convert -t $t over old outputs / into a fresh folder" \
    "$(median_ratio figure-1m-lf "convert -t $t --threads 8, over old outputs" "convert -t $t --threads 8, fresh folder")" 1.05 at-most
  target "figure-1m-lf: convert -t $t --threads 2 / --threads 1" \
    "$(median_ratio figure-1m-lf "convert -t $t --threads 2, fresh folder" "convert -t $t --threads 1, fresh folder")" 1.0 at-most
done
target "figure-5m: convert -t 2 --threads 8 / tinyobjloader parse" \
  "$(median_ratio figure-5m "convert -t 2 --threads 8, fresh folder" "tinyobjloader parse")" 0.35 at-most
target "figure-5m: convert -t 2 --threads 8 peak memory / file size" "${peak_ratio[figure-5m:convert -t 2 --threads 8, fresh folder]:-}" 1.25 at-most
target "figure-1m-lf: window Convert time / cli convert -t 1" "$(ratio "${seconds[figure-1m-lf:window]:-}" "${seconds[figure-1m-lf:convert1]}")" 1.15 at-most
target "figure-1m-lf: window's longest gap between event servings, ms" "${gap_ms[figure-1m-lf]:-}" 50 at-most
target "figure-1m-lf: 3D view's first picture after the import, s" "${view3d_first:-}" 1 at-most
target "figure-1m-lf: 3D view's orbit, frames a second (llvmpipe, 800x600)" "${view3d_fps:-}" 10 at-least
target "walk of 120 frames: animate time / convert -j time" "$(ratio "${seconds[walk:animate]:-}" "${seconds[walk:convert]:-}")" 1.1 at-most
target "walk of 120 frames: share of 8 cores animate --render keeps busy" "${cpu_share:-}" 0.9 at-least
target "walk of 120 frames: frames a second of animate --render / one frame a POV-Ray" \
  "$(ratio "${seconds[walk:render:frame-each]:-}" "${seconds[walk:render:sliced]:-}")" 1.8 at-least
if ! $quick; then
  target "figure-10m / figure-1m-crlf: convert -t 2 time" "$(ratio "${seconds[figure-10m:convert2]}" "${seconds[figure-1m-crlf:convert2]}")" 11 at-most
  if [ "$(nproc)" -ge 4 ]; then
    target "4 files: convert -j 4 speed-up over -j 1" "$(ratio "${seconds[batch:all:j1]}" "${seconds[batch:all:j4]}")" 3 at-least
    target "4 files, --threads 1: -j 4 speed-up over -j 1" "$(ratio "${seconds[batch:1:j1]}" "${seconds[batch:1:j4]}")" 3 at-least
  else
    printf '  %-58s %s\n' "4 files: convert -j 4 speed-up over -j 1" "needs 4 cores, this machine has $(nproc)"
  fi
fi

#!/usr/bin/env bash
# Measures `b3d-mirror SOURCE TARGET` on a tree of objects and textures, as
# a route's or a train's folder is, side by side with the loop it replaces
# (one b3d-mirror run for each object and one cp for every other file, as a
# shell loop over `find` makes them), on a disk and on a file system in
# memory, interleaved in one run; prints the ratios of the medians, and
# compares the peak memory of a tree a tenth the size.
#   usage: bench-tree.sh PROGRAM TIMED_RUN [OBJECTS] [ROUNDS]
# OBJECTS objects and as many textures, about 8 KB each (3000: about 50 MB).
set -euo pipefail
program=$(readlink -f "$1")
timed_run=$(readlink -f "$2")
objects=${3:-3000}
rounds=${4:-3}
disk=$(mktemp -d)
memory=""
trap 'rm -rf "$disk" ${memory:+"$memory"}' EXIT

# A tree as route builders have one: 30 folders of objects, b3d and CSV in
# both cases of their endings, CR LF, each with its textures.
make_tree() {  # folder objects
  mkdir -p "$1"
  awk -v root="$1" -v objects="$2" 'BEGIN {
    srand(5); ORS = "\r\n"
    for (i = 0; i < objects; i++) {
      folder = root "/teil" (i % 30)
      if (i < 30) system("mkdir -p \"" folder "/tex\"")
      csv = i % 4 == 3
      name = folder "/objekt" i (csv ? ".csv" : (i % 5 == 0 ? ".B3D" : ".b3d"))
      print (csv ? "CreateMeshBuilder" : "[MeshBuilder]") > name
      for (size = 0; size < 8000;) {
        r = rand()
        if (csv) line = r < 0.6 ? sprintf("AddVertex, %.4f, %.4f, %.4f", rand() * 20 - 10, rand() * 5, rand() * 20 - 10) \
                               : sprintf("AddFace, %d, %d, %d, %d", rand() * 99, rand() * 99, rand() * 99, rand() * 99)
        else line = r < 0.6 ? sprintf("Vertex %.4f,%.4f,%.4f", rand() * 20 - 10, rand() * 5, rand() * 20 - 10) \
                            : sprintf("Face %d,%d,%d,%d", rand() * 99, rand() * 99, rand() * 99, rand() * 99)
        print line > name
        size += length(line) + 2
      }
      close(name)
    }
  }'
  local i=0
  head -c $((8192 * 64)) /dev/urandom > "$1/.pool"
  while [ "$i" -lt "$2" ]; do
    dd if="$1/.pool" of="$1/teil$((i % 30))/tex/textur$i.png" bs=8192 count=1 skip=$((i % 64)) status=none
    i=$((i + 1))
  done
  rm -f "$1/.pool"
}

# The loop the folder form replaces: the folders made, then each file on
# its own, an object mirrored and any other file copied with its times.
cat > "$disk/loop.sh" <<'LOOP'
source=$1 target=$2 program=$3
cd "$source"
find . -type d -exec mkdir -p "$target/{}" \;
find . -type f | while IFS= read -r f; do
  case "${f,,}" in
    *.b3d|*.csv|*.animated) "$program" "$f" "$target/$f" ;;
    *) cp -p "$f" "$target/$f" ;;
  esac
done
LOOP

seconds() { "$timed_run" "$@" | awk '{ print $1 }'; }
# The folder form's summary is not the benchmark's to show.
quiet() { exec "$@" 2> /dev/null; }
export -f quiet
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { echo "$1 / $2" | bc -l; }

places="$disk"
if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] &&
   [ "$(df -k --output=avail /dev/shm 2>/dev/null | tail -n 1)" -gt $((objects * 60)) ]; then
  memory=$(mktemp -d /dev/shm/b3d-tree.XXXXXX)
  places="$disk $memory"
fi
for place in $places; do
  make_tree "$place/quelle" "$objects"
  : > "$place/folder.times"
  : > "$place/loop.times"
done
bytes=$(du -sb "$disk/quelle" | awk '{ print $1 }')
for round in $(seq "$rounds"); do
  for place in $places; do
    rm -rf "$place/ziel" "$place/schleife"
    seconds bash -c 'quiet "$@"' quiet "$program" "$place/quelle" "$place/ziel" >> "$place/folder.times"
    mkdir "$place/schleife"
    seconds bash "$disk/loop.sh" "$place/quelle" "$place/schleife" "$program" >> "$place/loop.times"
  done
done
# The fair comparison holds only while both make the same tree.
for place in $places; do
  if diff -r "$place/ziel" "$place/schleife" > /dev/null; then same="the same"; else same="NOT the same"; fi
  printf 'the folder form and the loop made %s tree\n' "$same"
done
printf 'a tree of %s objects and %s textures, %s bytes, %s rounds, medians in seconds\n' \
  "$objects" "$objects" "$bytes" "$rounds"
for place in $places; do
  where="on disk"
  [ "$place" = "$memory" ] && where="in memory (/dev/shm)"
  folder=$(median < "$place/folder.times")
  loop=$(median < "$place/loop.times")
  printf '  %-22s b3d-mirror QUELLE ZIEL %8.3f   the loop %8.3f\n' "$where" "$folder" "$loop"
  printf 'b3d-mirror QUELLE ZIEL / the loop, %s: %.3f (goal: at most 0.30)\n' "$where" "$(ratio "$folder" "$loop")"
done

# The memory stays flat: a tree of a tenth the size needs as much.
fixed=""
if setarch -R true 2>/dev/null; then fixed="setarch -R"; fi
make_tree "$disk/klein" $((objects / 10))
rm -rf "$disk/ziel"
big_kib=$($fixed "$timed_run" "$program" "$disk/quelle" "$disk/ziel" 2> /dev/null | awk '{ print $4 }')
small_kib=$($fixed "$timed_run" "$program" "$disk/klein" "$disk/ziel-klein" 2> /dev/null | awk '{ print $4 }')
printf 'peak memory of the folder form: %s objects %s KiB, %s objects %s KiB, difference %s KiB (goal: within 64)\n' \
  $((objects / 10)) "$small_kib" "$objects" "$big_kib" "$((big_kib - small_kib))"

# Sourced by the stop tests: write_huge_level FILE writes a level whose
# navigation mesh takes minutes to build (400 x 400 m of ground laid 300
# times over: every layer is rasterised over the whole level).
write_huge_level() {
  {
    echo '{"name": "Huge", "objects": ['
    for i in $(seq 1 300); do
      [ "$i" -gt 1 ] && echo ','
      echo "{\"name\": \"Ground $i\", \"position\": [0, -0.5, 0], \"components\": [{\"type\": \"BoxCollider\", \"size\": [400, 1, 400], \"walkable\": true}]}"
    done
    echo ']}'
  } >"$1"
}

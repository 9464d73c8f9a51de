#!/usr/bin/env bash
# Every fixture model saved as GLB and as glTF through the modeller's save
# (model-survey, the ffd-export child) passes the Khronos glTF validator
# with no errors, and reads back with the same meshes, triangles, texture
# coordinates, normals and material names; so do the saves of a session
# (ffd-replay) that bends each model through an edited grid and F:
#   gltf_validation_test.sh MODEL_SURVEY FFD_REPLAY SOURCE_FOLDER
set -euo pipefail
survey=$1
replay=$2
source=$3
if [ ! -f "$source/node_modules/gltf-validator/package.json" ]; then
  echo "gltf_validation_test: the npm packages are missing (scripts/setup installs them)" >&2
  exit 1
fi
saves=$(mktemp -d)
trap 'rm -rf "$saves"' EXIT
models=()
for model in "$source"/tests/data/models/*; do
  case "$model" in
    *.obj | *.glb | *.gltf | *.ply | *.stl | *.xgl) models+=("$model") ;;
  esac
done
status=0
for extension in glb gltf; do
  "$survey" --save "$saves" --as "$extension" "${models[@]}" >"$saves/survey-$extension.tsv"
  # Every model that imports saved and read back the same (the point cloud imports no triangles).
  if awk -F'\t' '$1 == "ok" && $10 != "same"' "$saves/survey-$extension.tsv" | grep .; then
    status=1
  fi
done
# Bent: patch 2 moved and turned, F, saved in both forms.
mkdir "$saves/bent"
for model in textured.glb hard_edges.obj colours_two_uv.gltf two_materials.obj; do
  cp "$source/tests/data/models/$model" "$saves/bent/"
  [ "$model" = two_materials.obj ] && cp "$source"/tests/data/models/{two_materials.mtl,wood.png} "$saves/bent/"
  stem=${model%.*}
  printf 'l%s\nP2\nTX\n.3\nRY\n25\nF\nsbent_%s.glb\nsbent_%s.gltf\n' "$model" "$stem" "$stem" \
    >"$saves/bent/$stem.keys"
  (cd "$saves/bent" && "$replay" --keys "$stem.keys" >/dev/null)
done
node "$source/tools/validate-gltf.mjs" "$saves/bent" || status=1
saved=$(ls "$saves"/*.glb "$saves"/*.gltf "$saves"/bent/bent_* | wc -l)
if [ "$saved" -lt 28 ]; then
  echo "gltf_validation_test: only $saved saves" >&2
  exit 1
fi
node "$source/tools/validate-gltf.mjs" "$saves" || status=1
exit $status

#!/usr/bin/env python3
# Writes the binary STL fixture (a square pyramid, 6 triangles, away from the
# origin), the GLB fixture (two_materials.obj through Assimp's exporter) and
# the instanced glTF (one triangle mesh held by two nodes, moved apart); run
# in this folder. The files are committed; this says how they were made.
import base64
import json
import struct
import subprocess

apex = (103.0, 52.0, 20.5)
base = [(100.0, 50.0, 20.0), (106.0, 50.0, 20.0), (106.0, 54.0, 20.0), (100.0, 54.0, 20.0)]
triangles = [(base[0], base[2], base[1]), (base[0], base[3], base[2])]
for k in range(4):
    triangles.append((base[k], base[(k + 1) % 4], apex))
with open("pyramid.stl", "wb") as out:
    out.write(b"binary STL pyramid".ljust(80, b" "))
    out.write(struct.pack("<I", len(triangles)))
    for triangle in triangles:
        out.write(struct.pack("<3f", 0.0, 0.0, 0.0))
        for corner in triangle:
            out.write(struct.pack("<3f", *corner))
        out.write(struct.pack("<H", 0))

subprocess.run(["assimp", "export", "two_materials.obj", "two_materials.glb", "-fglb2"], check=True,
               stdout=subprocess.DEVNULL)

corners = struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0)
gltf = {
    "asset": {"version": "2.0"},
    "scene": 0,
    "scenes": [{"nodes": [0, 1]}],
    "nodes": [{"mesh": 0, "name": "first", "translation": [-3, 0, 0]},
              {"mesh": 0, "name": "second", "translation": [3, 0, 0]}],
    "meshes": [{"name": "shared", "primitives": [{"attributes": {"POSITION": 0}}]}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                   "min": [0, 0, 0], "max": [1, 1, 0]}],
    "bufferViews": [{"buffer": 0, "byteLength": len(corners)}],
    "buffers": [{"byteLength": len(corners),
                 "uri": "data:application/octet-stream;base64," +
                        base64.b64encode(corners).decode()}],
}
with open("instanced.gltf", "w") as out:
    json.dump(gltf, out, indent=1)
    out.write("\n")

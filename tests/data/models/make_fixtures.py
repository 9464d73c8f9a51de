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

# One triangle whose node, mesh, material and texture names hold line breaks,
# OBJ statements and quotes, which a save must not let into the file's
# structure.
hostile = {
    "asset": {"version": "2.0"},
    "scene": 0,
    "scenes": [{"nodes": [0]}],
    "nodes": [{"mesh": 0, "name": "node 'n'\nmtllib /etc/passwd"}],
    "meshes": [{"name": "mesh \"m\" 'm'\nf 1 2 3\r\nf 1 2 3",
                "primitives": [{"attributes": {"POSITION": 0}, "material": 0}]}],
    "materials": [{"name": "stone \"s\" 's'\nmtllib /etc/passwd\nnewmtl\tx\x7f",
                   "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
    "textures": [{"source": 0}],
    "images": [{"uri": "stone \"t\"\nmap_Kd /etc/passwd.png"}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                   "min": [0, 0, 0], "max": [1, 1, 0]}],
    "bufferViews": [{"buffer": 0, "byteLength": len(corners)}],
    "buffers": [{"byteLength": len(corners),
                 "uri": "data:application/octet-stream;base64," +
                        base64.b64encode(corners).decode()}],
}
with open("hostile_names.gltf", "w") as out:
    json.dump(hostile, out, indent=1)
    out.write("\n")

# One triangle with a material named in Latin-1, as older OBJ files name them
# ("Terraind\xe6k" in Assimp's regr01.mtl): not UTF-8.
with open("latin1_name.obj", "wb") as out:
    out.write(b"mtllib latin1_name.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
              b"g Fl\xe6de\nusemtl Terraind\xe6k\nf 1 2 3\n")
with open("latin1_name.mtl", "wb") as out:
    out.write(b"newmtl Terraind\xe6k\nKd 0.5 0.5 0.5\nmap_Kd Terraind\xe6k.jpg\n")

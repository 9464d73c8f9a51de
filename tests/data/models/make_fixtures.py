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


# ---- Models kept whole: normals, texture coordinate and colour sets,
# texture slots, embedded images, the node tree.

def png_bytes(width, height, rgba):
    """A small RGBA PNG of the given pixels (rows of (r, g, b, a))."""
    import zlib

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rgba)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) +
            chunk(b"IEND", b""))


def padded(data, fill=b"\0"):
    return data + fill * (-len(data) % 4)


def gltf_buffer(parts):
    """The parts (bytes each) one after the other, each at a multiple of 4,
    and the bufferViews over them."""
    blob = b""
    views = []
    for part, target in parts:
        view = {"buffer": 0, "byteOffset": len(blob), "byteLength": len(part)}
        if target:
            view["target"] = target
        views.append(view)
        blob += padded(part)
    return blob, views


def glb(document, blob):
    text = padded(json.dumps(document, separators=(",", ":")).encode(), b" ")
    body = (struct.pack("<II", len(text), 0x4E4F534A) + text +
            struct.pack("<II", len(blob), 0x004E4942) + blob)
    return struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body


def floats(values):
    return struct.pack("<%df" % len(values), *values)


# A textured quad in a GLB: its image (a 2 x 2 PNG) embedded in the binary
# chunk; base colour on set 0, a normal map and an emissive map on set 1, a
# metallic-roughness map; the file's normals lean (not the plane's), so a
# save that recomputed them would show.
quad_positions = [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0]
lean = 0.6
quad_normals = [0, lean, 0.8] * 4
quad_uv0 = [0, 1, 1, 1, 1, 0, 0, 0]
quad_uv1 = [0.25, 0.75, 0.75, 0.75, 0.75, 0.25, 0.25, 0.25]
image = png_bytes(2, 2, [[(255, 0, 0, 255), (0, 255, 0, 255)],
                         [(0, 0, 255, 255), (255, 255, 255, 255)]])
blob, views = gltf_buffer([(floats(quad_positions), 34962), (floats(quad_normals), 34962),
                           (floats(quad_uv0), 34962), (floats(quad_uv1), 34962),
                           (struct.pack("<6H", 0, 1, 2, 0, 2, 3), 34963), (image, None)])
textured = {
    "asset": {"version": "2.0"},
    "scene": 0,
    "scenes": [{"nodes": [0]}],
    "nodes": [{"name": "panel", "mesh": 0}],
    "meshes": [{"name": "panel", "primitives": [{
        "attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2, "TEXCOORD_1": 3},
        "indices": 4, "material": 0}]}],
    "materials": [{
        "name": "painted",
        "pbrMetallicRoughness": {"baseColorTexture": {"index": 0},
                                 "baseColorFactor": [0.9, 0.8, 0.7, 1.0],
                                 "metallicRoughnessTexture": {"index": 0},
                                 "metallicFactor": 0.25, "roughnessFactor": 0.75},
        "normalTexture": {"index": 0, "texCoord": 1},
        "emissiveTexture": {"index": 0, "texCoord": 1},
        "emissiveFactor": [0.5, 0.25, 0.125]}],
    "textures": [{"source": 0}],
    "images": [{"bufferView": 5, "mimeType": "image/png"}],
    "accessors": [
        {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3",
         "min": [0, 0, 0], "max": [1, 1, 0]},
        {"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC3"},
        {"bufferView": 2, "componentType": 5126, "count": 4, "type": "VEC2"},
        {"bufferView": 3, "componentType": 5126, "count": 4, "type": "VEC2"},
        {"bufferView": 4, "componentType": 5123, "count": 6, "type": "SCALAR"}],
    "bufferViews": views,
    "buffers": [{"byteLength": len(blob)}],
}
with open("textured.glb", "wb") as out:
    out.write(glb(textured, blob))

# A cube in OBJ with a normal a face (hard edges: each corner three normals)
# and texture coordinates; the node is the OBJ object "box".
cube_corners = [(x, y, z) for x in (0, 1) for y in (0, 1) for z in (0, 1)]
cube_faces = [  # corners (1-based), normal
    ((1, 2, 4, 3), (-1, 0, 0)), ((5, 7, 8, 6), (1, 0, 0)), ((1, 5, 6, 2), (0, -1, 0)),
    ((3, 4, 8, 7), (0, 1, 0)), ((1, 3, 7, 5), (0, 0, -1)), ((2, 6, 8, 4), (0, 0, 1))]
with open("hard_edges.obj", "w") as out:
    out.write("# a cube with a normal a face\no box\n")
    for c in cube_corners:
        out.write("v %g %g %g\n" % c)
    for uv in ((0, 0), (1, 0), (1, 1), (0, 1)):
        out.write("vt %g %g\n" % uv)
    for _, n in cube_faces:
        out.write("vn %g %g %g\n" % n)
    for f, (corners, _) in enumerate(cube_faces):
        out.write("f " + " ".join("%d/%d/%d" % (c, k + 1, f + 1)
                                  for k, c in enumerate(corners)) + "\n")

# Two triangles with vertex colours and two texture coordinate sets in a
# glTF whose nodes form a tree (a parent "body" holding the mesh node "wing"
# and an empty "marker"), the buffer in the file.
strip_positions = [0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0]
strip_colours = [1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0.5, 1, 1, 1, 1]
blob, views = gltf_buffer([(floats(strip_positions), 34962), (floats([0, 0, 1] * 4), 34962),
                           (floats(strip_colours), 34962), (floats(quad_uv0), 34962),
                           (floats(quad_uv1), 34962), (struct.pack("<6H", 0, 1, 2, 0, 2, 3), 34963)])
coloured = {
    "asset": {"version": "2.0"},
    "scene": 0,
    "scenes": [{"nodes": [0]}],
    "nodes": [{"name": "body", "children": [1, 2]}, {"name": "wing", "mesh": 0},
              {"name": "marker"}],
    "meshes": [{"name": "wing", "primitives": [{
        "attributes": {"POSITION": 0, "NORMAL": 1, "COLOR_0": 2, "TEXCOORD_0": 3,
                       "TEXCOORD_1": 4},
        "indices": 5, "material": 0}]}],
    "materials": [{"name": "vertex_paint", "pbrMetallicRoughness": {"metallicFactor": 0.0}}],
    "accessors": [
        {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3",
         "min": [0, 0, 0], "max": [2, 1, 0]},
        {"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC3"},
        {"bufferView": 2, "componentType": 5126, "count": 4, "type": "VEC4"},
        {"bufferView": 3, "componentType": 5126, "count": 4, "type": "VEC2"},
        {"bufferView": 4, "componentType": 5126, "count": 4, "type": "VEC2"},
        {"bufferView": 5, "componentType": 5123, "count": 6, "type": "SCALAR"}],
    "bufferViews": views,
    "buffers": [{"byteLength": len(blob),
                 "uri": "data:application/octet-stream;base64," + base64.b64encode(blob).decode()}],
}
with open("colours_two_uv.gltf", "w") as out:
    json.dump(coloured, out, indent=1)
    out.write("\n")

# The image two_materials.mtl names (glTF saves name only images that are there).
with open("wood.png", "wb") as out:
    out.write(png_bytes(2, 1, [[(153, 102, 51, 255), (120, 80, 40, 255)]]))

# A triangle whose material names a TGA image (2 x 2, uncompressed, 32 bits),
# which glTF cannot hold: a glTF save embeds it as PNG.
with open("stone.tga", "wb") as out:
    out.write(struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 2, 2, 32, 8))
    out.write(bytes([0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255]))
with open("tga_texture.obj", "w") as out:
    out.write("mtllib tga_texture.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
              "usemtl stone\nf 1/1 2/2 3/3\n")
with open("tga_texture.mtl", "w") as out:
    out.write("newmtl stone\nKd 1 1 1\nmap_Kd stone.tga\n")

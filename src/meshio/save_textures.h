// The textures of a model made right for the file it is saved to, in the
// export child before the scene is handed to Assimp's exporter: relative
// texture paths rewritten for the folder of the save (the images stay where
// they are); and for glTF and GLB, which hold only PNG and JPEG images and
// must name only images that are there, every image of another kind (an
// embedded TGA, a BMP file beside the model, ...) turned into PNG and
// embedded, and a texture whose image cannot be read left out. The image
// files are read under the import's rule (confined_files.h): only regular
// files by a relative path inside the model's folder or the working folder.
#pragma once

#include <string>
#include <string_view>

#include "meshio/model_scene.h"

// Rewrites the texture paths of `scene` (its materials' diffuseTexture and
// every "$tex.file" property) for a save to `path` through Assimp's exporter
// `exporter`. Without scene.sourceFolder the paths are left as they are.
void prepareTexturesForSave(ModelScene& scene, const std::string& path, std::string_view exporter);

// The path `texture` (relative to `sourceFolder`, absolute) as a file in
// `targetFolder` (absolute) names the same file; absolute paths, embedded
// images ("*N") and every path when sourceFolder is "" stay as they are.
std::string textureFromFolder(const std::string& texture, const std::string& sourceFolder,
                              const std::string& targetFolder);

// The bytes of a PNG file of the image in `bytes` (any kind the image
// reader knows: TGA, BMP, PSD, GIF, HDR, PIC, PNM, JPEG, PNG); "" when it
// cannot be read.
std::string imageAsPng(std::string_view bytes);

// True when `bytes` start as a PNG or a JPEG file does.
bool isPngOrJpeg(std::string_view bytes);

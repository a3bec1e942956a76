#pragma once
// The parts of a scene file in their order, which the scene of one model and the scene of an
// animation share: the dialect's first lines, the bounds (pov/pieces.h), the camera, lights and
// background, the base texture, the materials' textures, and the union that includes the mesh.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "mesh/job.h"
#include "mesh/material_library.h"
#include "mesh/store.h"
#include "pov/framing.h"
#include "pov/image_copies.h"
#include "pov/conventions.h"
#include "pov/output.h"
#include "pov/scene37_view.h"  // POV-Ray 3.7's camera, lights and background: writeFramedView

namespace marlquin {

void writeDialectLines(OutputFile& out, int16_t meshType);

// The camera and two lights placed from the store's bounding box, and a grey background: the
// view of the dialects other than POV-Ray 3.7.
void writeBoxView(OutputFile& out, const MeshStore& box);

// Marlquin_Texture: the image Marlquin.tga.
void writeBaseTexture(OutputFile& out);
// POV-Ray 3.7's, under the identifier given: the image when it is there, else a light grey.
void writeBaseTextureOrGrey(OutputFile& out, std::string_view identifier);

// The images a scene names, relative to the scene's folder (or absolute), so that the scene finds
// them wherever it is written; the libraries give them relative to the OBJ file's folder. For a
// job's scene, an image that no POV-Ray string can name from there is given the job's stand-in, if
// it has one, or left out with a warning naming it and its material. With copies, every image is
// named by its copy beside the scene.
class ImagePaths {
public:
    ImagePaths(const std::string& objPath, const std::string& scenePath);
    ImagePaths(Job& job, const std::string& scenePath);  // from the job's source file
    ImagePaths(Job& job, const std::string& objPath, const std::string& scenePath);
    void copyInto(ImageCopies& copies) { copies_ = &copies; }
    // Empty when the path cannot stand in a POV-Ray string.
    std::string fromScene(const std::string& image, std::string_view material) const;

private:
    static std::filesystem::path absoluteFolder(const std::string& file);
    static bool nameable(const std::string& path);

    std::filesystem::path objFolder_, sceneFolder_;
    Job* job_ = nullptr;
    std::string objPath_;  // named in the warning
    ImageCopies* copies_ = nullptr;
};

// The texture of a material: from its definition in a library (POV-Ray 3.7), or the base texture
// when it has none (m is nullptr).
void writeMaterialTexture(OutputFile& out, const ImagePaths& paths, const std::string& identifier, const LibraryMaterial* m,
                          std::string_view baseTexture = kBaseTexture);

// The mesh wrapped in the union ConvObject, and the object; includeArgument is what follows
// "#include": a name in double quotes, or an expression that gives one.
void writeUnion(OutputFile& out, std::string_view includeArgument);
// POV-Ray 3.7's: the model include, and the object of the model it declares.
// The model is moved into the scene's view space (pov/framing.h) when its framing asks for it.
void writeModelObject(OutputFile& out, std::string_view includeArgument, std::string_view identifier, const ViewSpace& space = {});

}  // namespace marlquin

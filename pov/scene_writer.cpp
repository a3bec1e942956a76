// The scene file: the bounding box, a camera and two lights placed from it, the textures, and the
// mesh include wrapped in a union. For POV-Ray 3.7 the camera frames the model and three lights
// and a background show it (pov/scene37_view.h); the textures come from the OBJ file's material
// libraries, and each image is looked for before it is used, so that the scene renders even when
// an image has been moved away.
#include <algorithm>
#include <filesystem>
#include <vector>

#include "mesh/job.h"
#include "mesh/material_library.h"
#include "numbers/from_text.h"
#include "platform/paths.h"
#include "pov/conventions.h"
#include "pov/dialects.h"
#include "pov/framing.h"
#include "pov/identifiers.h"
#include "pov/pieces.h"
#include "pov/pov_strings.h"
#include "pov/scene_parts.h"
#include "pov/writers.h"
#include "run/error.h"

namespace marlquin {

namespace {

using LibraryMaterials = std::vector<const LibraryMaterial*>;

}  // namespace

void writeDialectLines(OutputFile& out, int16_t meshType) {
    const Dialect& dialect = dialectOf(meshType);
    if (!dialect.versionLine.empty()) out.line(dialect.versionLine);
    if (!dialect.sceneLine.empty()) out.line(dialect.sceneLine);
}

namespace {

// The camera looks at the middle of the box from twice its largest extent in front of it.
void writeCameraAndLights(OutputFile& out, const MeshStore& s) {
    const BoxCentre centre = boxCentreOf(s);
    const double cx = centre.x, cy = centre.y, cz = centre.z, largest = centre.largestExtent;
    out.line("camera {");
    out.line("    location <", Signed{cx}, ",", Signed{cy}, ",", Signed{cz - 2 * largest}, ">");
    out.line("    look_at <", Signed{cx}, ",", Signed{cy}, ",", Signed{cz}, ">");
    out.line("}");
    out.line("light_source { <", Signed{5 * s.BoundsMinX}, ",", Signed{5 * s.BoundsMaxY}, ",", Signed{-5 * s.BoundsMaxZ},
             "> rgb<1,1,1>}");
    out.line("light_source { <", Signed{5 * s.BoundsMaxX}, ",", Signed{5 * s.BoundsMaxY}, ",", Signed{-5 * s.BoundsMaxZ},
             "> rgb<1,1,1>}");
}

}  // namespace

void writeBoxView(OutputFile& out, const MeshStore& box) {
    writeCameraAndLights(out, box);
    out.line("background {rgb<0.5,0.5,0.5>}");
}

void writeBaseTexture(OutputFile& out) {
    out.line("#declare ", kBaseTexture, " = texture");
    out.line("{");
    out.line("    pigment");
    out.line("    {");
    out.line("        image_map");
    out.line("        {");
    out.line("            tga \"Marlquin.tga\"");
    out.line("        }");
    out.line("    }");
    out.line("}");
}

// Marlquin.tga when POV-Ray finds it, else a light grey.
void writeBaseTextureOrGrey(OutputFile& out, std::string_view identifier) {
    out.line("#declare ", identifier, " = texture");
    out.line("{");
    out.line("#if (file_exists(\"Marlquin.tga\"))");
    out.line("    pigment { image_map { tga \"Marlquin.tga\" } }");
    out.line("#else");
    out.line("    pigment { rgb <0.8, 0.8, 0.8> }");
    out.line("#end");
    out.line("}");
}

namespace {

bool isBlack(const Colour& c) { return c.red == 0 && c.green == 0 && c.blue == 0; }

void putColour(OutputFile& out, const Colour& c) {
    out.append("<", Bare{c.red}, ", ", Bare{c.green}, ", ", Bare{c.blue});
}

// A library's colours are what a viewer shows on the screen, so they are sRGB values.
void putColourPigment(OutputFile& out, const LibraryMaterial& m) {
    out.append("pigment { srgbt ");
    putColour(out, m.diffuse);
    out.append(", ", Bare{m.transmit()}, "> }");
}

}  // namespace

ImagePaths::ImagePaths(const std::string& objPath, const std::string& scenePath)
    : objFolder_(absoluteFolder(objPath)), sceneFolder_(absoluteFolder(scenePath)) {}

ImagePaths::ImagePaths(Job& job, const std::string& objPath, const std::string& scenePath) : ImagePaths(objPath, scenePath) {
    job_ = &job;
    objPath_ = objPath;
}

ImagePaths::ImagePaths(Job& job, const std::string& scenePath) : ImagePaths(job, job.run.SourceFile, scenePath) {}

std::string ImagePaths::fromScene(const std::string& image, std::string_view material) const {
    const std::filesystem::path path(image);
    if (copies_)
        if (std::string copy = copies_->of((path.is_absolute() ? path : objFolder_ / path).lexically_normal().string()); !copy.empty())
            return copy;
    if (path.is_absolute() || objFolder_ == sceneFolder_) return image;
    const std::filesystem::path onDisk = (objFolder_ / path).lexically_normal();
    std::string relative = onDisk.lexically_relative(sceneFolder_).generic_string();
    if (nameable(relative)) return relative;
    std::string absolute = onDisk.generic_string();
    if (nameable(absolute)) return absolute;
    if (!job_) return {};
    if (job_->imageStandIn)
        if (std::string standIn = job_->imageStandIn(absolute); nameable(standIn)) return standIn;
    job_->ui.warning("The image \"" + image + "\" of the material \"" + std::string(material) +
                         "\", seen from the scene's folder, " + povImagePathProblem(absolute) +
                         "; the material shows its colour. Copying the images beside the outputs keeps its texture "
                         "(--copy-textures, or \"Copy images\" in the options' POV Export page).",
                     {objPath_});
    return {};
}

bool ImagePaths::nameable(const std::string& path) { return !path.empty() && povImagePathProblem(path).empty(); }

std::filesystem::path ImagePaths::absoluteFolder(const std::string& file) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    std::filesystem::path absolute = std::filesystem::absolute(folder.empty() ? "." : folder, error);
    return (error ? folder : absolute).lexically_normal();
}

namespace {

// A glossy surface mirrors its surroundings in proportion to its highlights, as a model viewer
// shows it: a gloss-black one, which the lights alone leave black, shows its form by what it
// reflects.
constexpr double kReflectionOfHighlight = 0.25;

// The finish of highlights (Ks, with Ns as their sharpness, and the reflection that goes with
// them) and of a glow (Ke), if any.
void writeFinish(OutputFile& out, const LibraryMaterial& m) {
    const double highlight = std::max({m.specular.red, m.specular.green, m.specular.blue});
    if (highlight == 0 && isBlack(m.emission)) return;
    out.append("    finish { ambient ", Bare{kSceneAmbient}, " diffuse ", Bare{kSceneDiffuse});
    if (highlight > 0)
        out.append(" phong ", Bare{highlight}, " phong_size ", Bare{m.shininess > 1 ? m.shininess : 40}, " reflection { ",
                   Bare{kReflectionOfHighlight * highlight}, " }");
    if (!isBlack(m.emission)) {
        out.append(" emission ");
        putColour(out, m.emission);
        out.append(">");
    }
    out.line(" }");
}

void writeBump(OutputFile& out, const ImagePaths& paths, const LibraryMaterial& m) {
    if (m.bumpImage.empty()) return;
    const std::string bump = paths.fromScene(m.bumpImage.path, m.name);
    if (bump.empty()) return;
    out.line("#if (file_exists(\"", bump, "\"))");
    out.line("    normal { uv_mapping bump_map { ", povImageKeyword(m.bumpImage.kind), " \"", bump, "\" bump_size ",
             Bare{m.bumpSize}, " } }");
    out.line("#end");
}

// The pigment: the image mapped by the texture coordinates, or the Kd colour when POV-Ray does not
// find the image where the library said it was; seen through where the map_d image is dark.
void writePigment(OutputFile& out, const ImagePaths& paths, const LibraryMaterial& m) {
    const std::string image = m.image.empty() ? std::string() : paths.fromScene(m.image, m.name);
    const std::string mask = m.opacityImage.empty() ? std::string() : paths.fromScene(m.opacityImage.path, m.name);
    if (!mask.empty()) {
        out.line("#if (file_exists(\"", mask, "\"))");
        out.line("    pigment { uv_mapping image_pattern { ", povImageKeyword(m.opacityImage.kind), " \"", mask, "\"",
                 mask == image ? " use_alpha" : "", " } pigment_map { [0 rgbt <1, 1, 1, 1>] [1");
        if (!image.empty()) {
            out.line("#if (file_exists(\"", image, "\"))");
            out.line("        image_map { ", povImageKeyword(m.imageKind), " \"", image, "\" transmit all ", Bare{m.transmit()}, " }");
            out.line("#else");
        }
        out.append("        srgbt ");
        putColour(out, m.diffuse);
        out.line(", ", Bare{m.transmit()}, ">");
        if (!image.empty()) out.line("#end");
        out.line("    ] } }");
        out.line("#else");
    }
    if (!image.empty()) {
        out.line("#if (file_exists(\"", image, "\"))");
        out.line("    pigment { uv_mapping image_map { ", povImageKeyword(m.imageKind), " \"", image, "\" transmit all ",
                 Bare{m.transmit()}, " } }");
        out.line("#else");
    }
    out.append("    ");
    putColourPigment(out, m);
    out.endLine();
    if (!image.empty()) out.line("#end");
    if (!mask.empty()) out.line("#end");
}

}  // namespace

void writeMaterialTexture(OutputFile& out, const ImagePaths& paths, const std::string& identifier, const LibraryMaterial* m,
                          std::string_view baseTexture) {
    if (m == nullptr) {
        out.line("#declare ", identifier, " = texture {", baseTexture, "}");
        return;
    }
    const bool plain = m->image.empty() && m->opacityImage.empty() && m->bumpImage.empty() &&
                       std::max({m->specular.red, m->specular.green, m->specular.blue}) == 0 && isBlack(m->emission);
    if (plain) {
        out.append("#declare ", identifier, " = texture { ");
        putColourPigment(out, *m);
        out.line(" }");
        return;
    }
    out.line("#declare ", identifier, " = texture");
    out.line("{");
    writePigment(out, paths, *m);
    writeBump(out, paths, *m);
    writeFinish(out, *m);
    out.line("}");
}

namespace {

void writeMaterialTextures(Job& job, OutputFile& out) {
    for (int m = 1; m <= job.store.MaterialCount(); ++m)
        out.line("#declare ", TextureIdentifier(job, static_cast<int16_t>(m)), " = texture {", kBaseTexture, "}");
}

// POV-Ray 3.7's viewer of the model include beside it.
void writeViewerScene(Job& job, OutputFile& out, const std::string& includeName, const std::string& outputBase) {
    writeDialectLines(out, kPovRay37);
    const ModelBox box = usedBoxOf(job.store, job.run.ThreadsPerFile);
    ViewSpace space;
    if (job.run.Camera) {
        writeCameraView(out, *job.run.Camera, times(0.5, plus(box.low, box.high)));
    } else {
        const Framing framing = frameModel(job.store, job.run.View, job.run.Up, job.run.ThreadsPerFile);
        space = viewSpaceOf(framing);
        writeFramedView(out, inViewSpace(framing, space));
    }
    if (std::string problem = unrenderableReachOf(box.low, box.high); !problem.empty()) fail(problem);
    writeModelObject(out, "\"" + includeName + "\"", modelIdentifierOf(job.run, outputBase), space);
}

}  // namespace

void writeUnion(OutputFile& out, std::string_view includeArgument) {
    out.line("#declare ConvObject =");
    out.line("union");
    out.line("{");
    out.line("    #include ", includeArgument);
    out.line("}");
    out.line("object {ConvObject}");
}

// The model casts no shadow: a smoothed coarse mesh would shadow itself in jagged steps where its
// smooth shading turns away from the key light.
void writeModelObject(OutputFile& out, std::string_view includeArgument, std::string_view identifier, const ViewSpace& space) {
    out.line("#include ", includeArgument);
    if (!space.moved) {
        out.line("object { ", identifier, " no_shadow }");
        return;
    }
    const Vector3& shift = space.shift;
    out.line("object { ", identifier, " no_shadow translate <", Signed{shift.x}, ",", Signed{shift.y}, ",", Signed{shift.z}, "> scale ",
             Bare{space.scale}, " }");
}

void WriteuvPOVHeader(Job& job, const std::string& outputBase) {
    job.run.CurrentProcedure = "in WriteuvPOVHeader";
    job.run.CurrentAction = "Writing to POV scene file";
    const std::string includeName = platform::fileNamePartOfText(outputBase) + ".inc";
    const std::string path = ScenePath(outputBase);
    CheckOverwrite(job, path);
    if (job.run.Cancelled) return;

    OutputFile out(job, path, "in WriteuvPOVHeader");
    if (job.run.MeshType == kPovRay37) {
        writeViewerScene(job, out, includeName, outputBase);
        out.close();
        return;
    }
    writeDialectLines(out, job.run.MeshType);
    if (inScene(job.run.Statistics)) writeBoundsDeclarations(out, job.store);
    writeBoxView(out, job.store);
    writeBaseTexture(out);
    writeMaterialTextures(job, out);
    writeUnion(out, "\"" + includeName + "\"");
    out.close();
}

}  // namespace marlquin

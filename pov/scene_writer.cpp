// The scene file: the bounding box, a camera and two lights placed from it, the textures, and the
// mesh include wrapped in a union. For POV-Ray 3.7 the textures come from the OBJ file's material
// libraries, and each image is looked for before it is used, so that the scene renders even when
// an image has been moved away.
#include <vector>

#include "mesh/job.h"
#include "mesh/materials.h"
#include "mesh/scan.h"
#include "platform/paths.h"
#include "pov/conventions.h"
#include "pov/pieces.h"
#include "pov/writers.h"

namespace marlquin {

namespace {

using LibraryMaterials = std::vector<const LibraryMaterial*>;

void writeDialectLines(OutputFile& out, int16_t meshType) {
    if (meshType == 0) {
        out.line("#include \"Trimap.mcr\"");
    } else if (meshType == kPovRay37) {
        out.line("#version 3.7;");
        out.line("global_settings { assumed_gamma 1.0 }");
    } else {
        out.line("#version unofficial MegaPOV 0.5;");
    }
}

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
void writeBaseTextureOrGrey(OutputFile& out) {
    out.line("#declare ", kBaseTexture, " = texture");
    out.line("{");
    out.line("#if (file_exists(\"Marlquin.tga\"))");
    out.line("    pigment { image_map { tga \"Marlquin.tga\" } }");
    out.line("#else");
    out.line("    pigment { rgb <0.8, 0.8, 0.8> }");
    out.line("#end");
    out.line("}");
}

// For each material of the store, its definition in the material libraries of the OBJ file read
// last (the one whose mesh the store holds), or nullptr. The definitions stay in library.
LibraryMaterials readLibraryMaterials(Job& job, MaterialLibrary& library) {
    library = ReadMaterialLibraries(job, job.run.SourceFile, job.store.MaterialLibraries);
    LibraryMaterials found = libraryMaterialsOf(job, library);
    job.run.CurrentProcedure = "in WriteuvPOVHeader";
    return found;
}

void putColourPigment(OutputFile& out, const LibraryMaterial& m) {
    out.append("pigment { rgbt <", Bare{m.diffuse.red}, ", ", Bare{m.diffuse.green}, ", ", Bare{m.diffuse.blue}, ", ",
               Bare{m.transmit()}, "> }");
}

// The image mapped by the texture coordinates, or the Kd colour when POV-Ray does not find the
// image where the library said it was.
void writeImageTexture(OutputFile& out, const std::string& identifier, const LibraryMaterial& m) {
    out.line("#declare ", identifier, " = texture");
    out.line("{");
    out.line("#if (file_exists(\"", m.image, "\"))");
    out.line("    pigment { uv_mapping image_map { ", povImageKeyword(m.imageKind), " \"", m.image, "\" transmit all ",
             Bare{m.transmit()}, " } }");
    out.line("#else");
    out.append("    ");
    putColourPigment(out, m);
    out.endLine();
    out.line("#end");
    out.line("}");
}

void writeMaterialTexture(OutputFile& out, const std::string& identifier, const LibraryMaterial* m) {
    if (m == nullptr) {
        out.line("#declare ", identifier, " = texture {", kBaseTexture, "}");
    } else if (!m->image.empty()) {
        writeImageTexture(out, identifier, *m);
    } else {
        out.append("#declare ", identifier, " = texture { ");
        putColourPigment(out, *m);
        out.line(" }");
    }
}

// found is empty, or holds an entry for every material of the store.
void writeMaterialTextures(Job& job, OutputFile& out, const LibraryMaterials& found) {
    const int16_t count = job.store.MaterialCount();
    for (int m = 1; m <= count; ++m)
        writeMaterialTexture(out, TextureIdentifier(job, static_cast<int16_t>(m)), found.empty() ? nullptr : found[m]);
}

// POV-Ray 3.7 reads no identifier over its limit, so such a material's texture has a shorter one.
void warnOfShortenedIdentifiers(Job& job) {
    for (int m = 1; m <= job.store.MaterialCount(); ++m) {
        const auto material = static_cast<int16_t>(m);
        if (!identifierShortened(job, material)) continue;
        job.ui.warning("The texture of the material \"" + excerpt(job.store.Materials[material], 60) + "\" is named " +
                           TextureIdentifier(job, material) + ", since POV-Ray 3.7 reads no name longer than " +
                           std::to_string(kMostPovRay37Chars) + " characters.",
                       {job.run.SourceFile});
    }
    job.run.CurrentProcedure = "in WriteuvPOVHeader";
}

void writeUnion(OutputFile& out, const std::string& includeName) {
    out.line("#declare ConvObject =");
    out.line("union");
    out.line("{");
    out.line("    #include \"", includeName, "\"");
    out.line("}");
    out.line("object {ConvObject}");
}

}  // namespace

void WriteuvPOVHeader(Job& job, const std::string& outputBase) {
    job.run.CurrentProcedure = "in WriteuvPOVHeader";
    job.run.CurrentAction = "Writing to POV scene file";
    const std::string includeName = platform::FileNamePart(outputBase) + ".inc";
    const std::string path = ScenePath(outputBase);
    CheckOverwrite(job, path);
    if (job.run.Cancelled) return;
    const bool forPovRay37 = job.run.MeshType == kPovRay37;
    MaterialLibrary library;
    const LibraryMaterials found = forPovRay37 ? readLibraryMaterials(job, library) : LibraryMaterials{};
    if (forPovRay37) warnOfShortenedIdentifiers(job);

    OutputFile out(job, path);
    writeDialectLines(out, job.run.MeshType);
    writeBoundsDeclarations(out, job.store);
    writeCameraAndLights(out, job.store);
    out.line("background {rgb<0.5,0.5,0.5>}");
    if (forPovRay37)
        writeBaseTextureOrGrey(out);
    else
        writeBaseTexture(out);
    writeMaterialTextures(job, out, found);
    writeUnion(out, includeName);
    out.close();
}

}  // namespace marlquin

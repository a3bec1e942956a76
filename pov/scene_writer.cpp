// The scene file: the bounding box, a camera and two lights placed from it, the textures, and the
// mesh include wrapped in a union.
#include "mesh/job.h"
#include "platform/paths.h"
#include "pov/conventions.h"
#include "pov/pieces.h"
#include "pov/writers.h"

namespace marlquin {

namespace {

void writeDialectLine(OutputFile& out, int16_t meshType) {
    if (meshType == 0)
        out.line("#include \"Trimap.mcr\"");
    else
        out.line("#version unofficial MegaPOV 0.5;");
}

// The camera looks at the middle of the box from twice its largest extent in front of it.
void writeCameraAndLights(OutputFile& out, const MeshStore& s) {
    double dx = s.BoundsMaxX - s.BoundsMinX;
    double dy = s.BoundsMaxY - s.BoundsMinY;
    double dz = s.BoundsMaxZ - s.BoundsMinZ;
    double largest = dz;
    if (dx > largest) largest = dx;
    if (dy > largest) largest = dy;
    double cx = s.BoundsMaxX - dx / 2;
    double cy = s.BoundsMaxY - dy / 2;
    double cz = -(s.BoundsMaxZ + s.BoundsMinZ) / 2;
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

void writeMaterialTextures(Job& job, OutputFile& out) {
    const int16_t count = job.store.MaterialCount();
    for (int16_t m = 1; m <= count; ++m)
        out.line("#declare ", TextureIdentifier(job, m), " = texture {", kBaseTexture, "}");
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

    OutputFile out(job, path);
    writeDialectLine(out, job.run.MeshType);
    writeBoundsDeclarations(out, job.store);
    writeCameraAndLights(out, job.store);
    out.line("background {rgb<0.5,0.5,0.5>}");
    writeBaseTexture(out);
    writeMaterialTextures(job, out);
    writeUnion(out, includeName);
    out.close();
}

}  // namespace marlquin

/*
 * Writes the text that surrounds the mesh in a POV-Ray include: a head before it and an end after
 * it. Both ask whether MaterialsInclude is empty, so it must not change between the two calls, or
 * the guard's #ifndef and #end no longer pair. When it is empty the include carries its own guard
 * and textures; otherwise it pulls in the named file and has neither. The head stops in the middle
 * of a declaration, so the caller writes the mesh object next and the end last.
 */
#include "pov/model_include.h"

#include <optional>
#include <vector>

#include "mesh/material_library.h"
#include "numbers/from_text.h"
#include "platform/paths.h"
#include "pov/conventions.h"
#include "pov/pov_strings.h"
#include "pov/scene_parts.h"

namespace marlquin {

namespace {

void writeModelComment(LineBuffer& out, const ModelIdentifiers& names, const std::string& includeName) {
    const std::string& n = names.model;
    out.line("// ", includeName, ": a model for POV-Ray 3.7, converted by Marlquin. It draws nothing; it declares");
    out.line("// the mesh ", n, ", its textures ", n, "_<material> and its extents ", names.low, ", ", names.high, " and");
    out.line("// ", names.centre, ". In a scene of your own:");
    out.line("//     #include \"", includeName, "\"");
    out.line("//     object { ", n, " }");
    // POV-Ray applies transformations in the order written and scales about the origin, so the
    // example centres the model before scaling and placing it.
    out.line("//     object { ", n, " translate -", names.centre, " scale 2 translate <3, 0, 0> }");
    out.line("// Its images are named from this file's folder: for a scene elsewhere, put this folder on POV-Ray's");
    out.line("// library path (+L/path/to/this/folder on the command line, or Library_Path in an INI file).");
}

void writeFrameComment(LineBuffer& out, const ModelIdentifiers& names, const std::string& includeName,
                       const std::string& materials) {
    out.line("// ", includeName, ": a frame for POV-Ray 3.7, converted by Marlquin. It declares the mesh ", names.model,
             " and its");
    out.line("// extents ", names.low, ", ", names.high, " and ", names.centre, "; its textures are in ", materials, ".");
}

// POV-Ray 3.7 reads no identifier over its limit, so such a material's texture has a shorter one.
void warnOfShortenedIdentifiers(Job& job, const ModelIdentifiers& names) {
    for (const int16_t material : names.shortened)
        job.ui.warning("The texture of the material \"" + excerpt(job.store.Materials[material], 60) + "\" is named " +
                           names.textures[static_cast<std::size_t>(material)] + ", since POV-Ray 3.7 reads no name longer than " +
                           std::to_string(kMostPovStringChars) + " characters.",
                       {job.run.SourceFile});
}

void writeTextures(Job& job, OutputFile& out, const ModelIdentifiers& names, const std::string& includePath) {
    const std::vector<const LibraryMaterial*> found = job.store.Library.materialsOf(job.store.Materials);
    ImagePaths paths(job, includePath);
    std::optional<ImageCopies> copies;
    // Declared outside the if so that the object handed to paths lasts through the loop below.
    if (job.run.CopyTextures) paths.copyInto(copies.emplace(job, platform::folderPartOfText(includePath), names.model));
    // Entry 0 is the base texture and materials count from 1, so three materials use entries 0 to
    // 3. The base goes first because each material's texture is given its name, and POV-Ray must
    // have read a declaration before its use.
    writeBaseTextureOrGrey(out, names.textures[0]);
    for (int m = 1; m <= job.store.MaterialCount(); ++m)
        writeMaterialTexture(out, paths, names.textures[static_cast<std::size_t>(m)], found[static_cast<std::size_t>(m)],
                             names.textures[0]);
}

}  // namespace

// The guard's value is the version in force on entry, so it must be declared before #version
// changes that. A scene at 3.6 stores 3.6, is read here at 3.7, and gets 3.6 back from closeGuard.
void openGuard(LineBuffer& out, std::string_view guard) {
    out.line("#ifndef (", guard, ")");
    out.line("#declare ", guard, " = version;");
    out.line("#version 3.7;");
}

// The version is restored inside the #ifndef, since a skipped inclusion has changed nothing.
void closeGuard(LineBuffer& out, std::string_view guard) {
    out.line("#version ", guard, ";");
    out.line("#end");
}

void writeModelIncludeHead(Job& job, OutputFile& out, const ModelIdentifiers& names, const ModelBox& box,
                           const std::string& includePath, const WrittenTriangles* statistics) {
    const std::string includeName = platform::fileNamePartOfText(includePath);
    const std::string& materials = job.run.MaterialsInclude;
    if (!materials.empty()) {
        writeFrameComment(out, names, includeName, materials);
        out.line("#include \"", materials, "\"");
    } else {
        writeModelComment(out, names, includeName);
        openGuard(out, names.guard);
    }
    if (statistics)
        writeMeshStatistics(out, job.store, names, box, *statistics);
    else
        writeExtents(out, names, box);
    if (materials.empty()) {
        showHeldLibraryWarnings(job);
        warnOfShortenedIdentifiers(job, names);
        writeTextures(job, out, names, includePath);
    }
    // Left without a line end or semicolon: the mesh object completes the statement.
    out.append("#declare ", names.model, " = ");
}

void writeModelIncludeEnd(Job& job, OutputFile& out, const ModelIdentifiers& names) {
    if (job.run.MaterialsInclude.empty()) closeGuard(out, names.guard);
}

}  // namespace marlquin

#pragma once
// Reading the model's own materials: the MTL libraries that an OBJ file names on its "mtllib"
// lines, read for each material's colours, opacity and images (mesh/material_library.h). Other
// statements are skipped. Whatever is wrong in a library, or missing, is a warning to the user and
// never an error: the material then keeps its colour, or the mesh's base texture. The warnings are
// held with the library until a scene that uses it is written.
#include <string>
#include <string_view>
#include <vector>

#include "mesh/material_library.h"

namespace marlquin {

struct Job;

ImageKind imageKindOf(std::string_view fileName);

// Why the scene written from the library could not name an image by this path (a text that
// follows the image in a warning, such as "has a path of 300 characters, ..."); empty when it can.
using ImagePathProblem = std::string (*)(std::string_view path);

// Reads the libraries named by the mtllib texts (as the reader keeps them, MeshStore::MaterialLibraries) of the
// OBJ file. A text names one library, which may have blanks in its name, or several separated by
// blanks; each is looked for relative to the OBJ file's folder, with backslashes read as folder
// separators, and when it is not there by its bare file name in that folder. Each library is read
// once, however often it is named. An image whose path has a problem is left out. Of the warnings,
// the first ten are held and the rest counted in one more; when a library was read, a last one
// names the store's materials that no library defines.
MaterialLibrary ReadMaterialLibraries(Job& job, const std::string& objPath, const std::vector<std::string>& mtllibTexts,
                                      ImagePathProblem problemOf);

// Reads the libraries of the OBJ file read last (RunState::SourceFile) into the store, their
// warnings held for the next POV-Ray 3.7 scene (RunState::LibraryWarningsHeld).
void ReadMaterialLibraries(Job& job, ImagePathProblem problemOf);

}  // namespace marlquin

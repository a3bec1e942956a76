#pragma once
// What the POV-Ray 3.7 mesh include holds besides the mesh: the model's include draws nothing and
// declares everything the model needs under the model's own identifier, so that any scene can
// include it beside other models. Its head says what it declares and how to use it, guards it
// against a second inclusion, declares the extents and the textures and opens the mesh's
// declaration; its end closes the guard. An animation's frame declares no textures: it includes
// the file the frames share, which does (RunState::MaterialsInclude).
#include <string>
#include <string_view>

#include "mesh/job.h"
#include "pov/framing.h"
#include "pov/identifiers.h"
#include "pov/output.h"
#include "pov/statistics.h"

namespace marlquin {

// box: the extents, in POV-Ray's axes; includePath: the include being written; statistics: the
// triangles it writes, when its statistics are asked for (they then hold the extents).
void writeModelIncludeHead(Job& job, OutputFile& out, const ModelIdentifiers& names, const ModelBox& box,
                           const std::string& includePath, const WrittenTriangles* statistics = nullptr);
void writeModelIncludeEnd(Job& job, OutputFile& out, const ModelIdentifiers& names);

// An include's guard: what lies between the two is read at its first inclusion only, in POV-Ray
// 3.7's syntax whatever version the including scene asks for.
void openGuard(LineBuffer& out, std::string_view guard);
void closeGuard(LineBuffer& out, std::string_view guard);

}  // namespace marlquin

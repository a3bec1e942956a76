#pragma once
// The model's own materials: the MTL libraries that an OBJ file names on its "mtllib" lines, read
// for each material's diffuse colour (Kd), its opacity (d, or 1 - Tr) and its diffuse image
// (map_Kd). Other statements are skipped. Whatever is wrong in a library, or missing, is a
// warning to the user and never an error: the material then keeps its colour, or the mesh's base
// texture.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace marlquin {

struct Job;

// The image file kinds that POV-Ray reads, told by the file name's extension.
enum class ImageKind { None, Png, Jpeg, Tga, Tiff, Ppm, Gif, Bmp, Exr, Hdr };

ImageKind imageKindOf(std::string_view fileName);
// The keyword that names the kind in an image_map ("png", "jpeg", ...); empty for None.
std::string_view povImageKeyword(ImageKind kind);

// True when the text can stand between the double quotes of a POV-Ray string as it is and reach
// POV-Ray 3.7 unchanged: no double quote, no backslash (POV-Ray reads it as an escape), no
// control character, and no byte outside ASCII (POV-Ray 3.7 replaces those by blanks).
bool isPlainPovString(std::string_view text);
// POV-Ray 3.7 stops at a string longer than this ("String too long").
inline constexpr std::size_t kMostPovStringChars = 255;

struct Colour {
    double red = 0, green = 0, blue = 0;
};

// An image a map statement names: an existing file, with "/" between folders, relative to the
// OBJ file's folder or absolute when the library named it so. Empty when there is no usable one.
struct MapImage {
    std::string path;
    ImageKind kind = ImageKind::None;
    bool empty() const { return path.empty(); }
};

struct LibraryMaterial {
    std::string name;                   // as its newmtl line gives it
    Colour diffuse{0.8, 0.8, 0.8};      // Kd (or Ka when only that is given; a light grey when
                                        // neither is), each part within 0 and 1
    double opacity = 1;                 // d, or 1 - Tr, within 0 (clear) and 1 (opaque); a material
                                        // that would be fully clear is read as opaque
    Colour specular;                    // Ks; black for none, or when illum turns highlights off
    double shininess = 0;               // Ns, the highlight's exponent; 0 when not given
    Colour emission;                    // Ke
    ImageKind imageKind = ImageKind::None;
    // The map_Kd image, as MapImage::path. Empty when there is no usable image.
    std::string image;
    MapImage opacityImage;              // map_d, its brightness (or alpha) the opacity
    MapImage bumpImage;                 // map_Bump or bump
    double bumpSize = 1;                // its -bm option

    double transmit() const { return 1 - opacity; }
};

class MaterialLibrary {
public:
    // The material of that name, ASCII letters compared case-insensitively; nullptr when none.
    const LibraryMaterial* find(std::string_view name) const;
    // In the order of their definitions; a name defined again is kept from its first definition.
    const std::vector<LibraryMaterial>& materials() const { return materials_; }
    // Library files that could be read (a missing or unreadable one does not count).
    int filesRead() const { return filesRead_; }

    // Adds the material unless one of the same name is there; false when it was.
    bool add(LibraryMaterial material);
    void countFileRead() { ++filesRead_; }

private:
    std::vector<LibraryMaterial> materials_;
    std::unordered_map<std::string, std::size_t> positions_;  // folded name -> index
    int filesRead_ = 0;
};

// Reads the libraries named by the mtllib texts (as the reader keeps them, MeshStore::MaterialLibraries) of the
// OBJ file. A text names one library, which may have blanks in its name, or several separated by
// blanks; each is looked for relative to the OBJ file's folder, with backslashes read as folder
// separators, and when it is not there by its bare file name in that folder. Each library is read
// once, however often it is named. Of the warnings, the first ten are shown and the rest counted
// in one more.
MaterialLibrary ReadMaterialLibraries(Job& job, const std::string& objPath,
                                      const std::vector<std::string>& mtllibTexts);

// For each material of the store (position 0, the empty name, included), the library's material
// of that name, or nullptr: such a material keeps the base texture. When a library was read, one
// warning names the store's materials that no library defines.
std::vector<const LibraryMaterial*> libraryMaterialsOf(Job& job, const MaterialLibrary& library);

}  // namespace marlquin

#pragma once
// What the model's own material libraries define, kept with the mesh store: each material's
// diffuse colour (Kd), its opacity (d, or 1 - Tr), its highlights and glow, and its images. The
// reader fills it after the OBJ file (mesh/materials.h); the POV-Ray 3.7 scene reads it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace marlquin {

class NameList;

// The image file kinds that POV-Ray reads, told by the file name's extension.
enum class ImageKind { None, Png, Jpeg, Tga, Tiff, Ppm, Gif, Bmp, Exr, Hdr };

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

// A warning about the libraries, kept until a scene that uses them is written.
struct HeldWarning {
    std::string text;
    std::string file;
    int32_t line = 0;
};

class MaterialLibrary {
public:
    // The material of that name, ASCII letters compared case-insensitively; nullptr when none.
    const LibraryMaterial* find(std::string_view name) const;
    // For each name of the list (position 0, the empty name, included), the material of that
    // name, or nullptr: such a material keeps the base texture.
    std::vector<const LibraryMaterial*> materialsOf(const NameList& names) const;
    // In the order of their definitions; a name defined again is kept from its first definition.
    const std::vector<LibraryMaterial>& materials() const { return materials_; }
    // Library files that could be read (a missing or unreadable one does not count).
    int filesRead() const { return filesRead_; }
    // What reading them had to say, in order.
    const std::vector<HeldWarning>& warnings() const { return warnings_; }
    // The images that map statements name, and those of them found as files POV-Ray can read.
    int imagesNamed() const { return imagesNamed_; }
    int imagesFound() const { return imagesFound_; }
    void countImage(bool found) {
        ++imagesNamed_;
        imagesFound_ += found;
    }

    // Adds the material unless one of the same name is there; false when it was.
    bool add(LibraryMaterial material);
    void countFileRead() { ++filesRead_; }
    void hold(HeldWarning warning) { warnings_.push_back(std::move(warning)); }

private:
    std::vector<LibraryMaterial> materials_;
    std::unordered_map<std::string, std::size_t> positions_;  // folded name -> index
    int filesRead_ = 0;
    int imagesNamed_ = 0, imagesFound_ = 0;
    std::vector<HeldWarning> warnings_;
};

}  // namespace marlquin

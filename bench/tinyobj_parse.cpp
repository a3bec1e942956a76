// tinyobj_parse: loads an OBJ file with Debian's tinyobjloader, triangulation off, and prints
// what it read. The peer that the benchmark measures our reader against.
//
//   tinyobj_parse FILE.obj
#include <tiny_obj_loader.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: tinyobj_parse FILE.obj\n", stderr);
        return 2;
    }
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    config.vertex_color = false;  // the figures carry no vertex colours
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(argv[1], config)) {
        std::fprintf(stderr, "tinyobj_parse: %s\n", reader.Error().c_str());
        return 1;
    }
    if (!reader.Warning().empty()) std::fprintf(stderr, "tinyobj_parse: %s", reader.Warning().c_str());

    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    std::size_t faces = 0, triangles = 0;
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        faces += shape.mesh.num_face_vertices.size();
        for (unsigned corners : shape.mesh.num_face_vertices) triangles += corners >= 3 ? corners - 2 : 0;
    }
    std::printf("vertices: %zu\nnormals: %zu\nuvs: %zu\nfaces: %zu\ntriangles: %zu\nshapes: %zu\nmaterials: %zu\n",
                attrib.vertices.size() / 3, attrib.normals.size() / 3, attrib.texcoords.size() / 2, faces,
                triangles, reader.GetShapes().size(), reader.GetMaterials().size());
    return 0;
}

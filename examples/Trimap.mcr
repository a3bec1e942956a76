// Trimap.mcr - the macros that Marlquin's TriMap mesh includes call, for POV-Ray 3.7 and later.
//
// Put this file beside the scene (or in a folder of POV-Ray's Library_Path); the scene includes
// it on its first line. A TriMap mesh include declares the texture of each mesh block as
// uv_texture, at the block's head, then calls for each triangle
//     uv_smooth_triangle(P1, N1, UV1, P2, N2, UV2, P3, N3, UV3)
// with the position, the normal and the texture coordinate <u, v> of corner 1, then of corner 2
// and of corner 3.
//
// A triangle of a mesh may carry only a texture identifier, untransformed, so each call declares
// the block's texture moved onto its own triangle: the transformation takes the point <u, v, 0>
// of texture space to the point of the triangle whose texture coordinate is <u, v>. An image_map
// in its plain planar mapping (the picture spans <0, 0> to <1, 1> of the x-y plane, repeated
// beyond) is thereby laid onto the mesh as uv_mapping would lay it, so the scene's textures need
// no change. A triangle whose texture coordinates span no area takes the texture at their centre.
//
// POV-Ray 3.7 reads a macro from its file again at every call: expect about 0.2 milliseconds of
// parsing and 1.5 KB of memory for each triangle.

// A smooth triangle. A corner with a zero normal makes it flat, since POV-Ray would replace that
// normal by <1, 0, 0>.
#macro uv_smooth_triangle(P1, N1, UV1, P2, N2, UV2, P3, N3, UV3)
  #if (vlength(N1) = 0 | vlength(N2) = 0 | vlength(N3) = 0)
    uv_triangle(P1, UV1, P2, UV2, P3, UV3)
  #else
    #local Trimap_Texture = texture { uv_texture transform { Trimap_Transform(P1, UV1, P2, UV2, P3, UV3) } }
    smooth_triangle { P1, N1, P2, N2, P3, N3 texture { Trimap_Texture } }
  #end
#end

// A flat triangle: the position and the texture coordinate of each corner.
#macro uv_triangle(P1, UV1, P2, UV2, P3, UV3)
  #local Trimap_Texture = texture { uv_texture transform { Trimap_Transform(P1, UV1, P2, UV2, P3, UV3) } }
  triangle { P1, P2, P3 texture { Trimap_Texture } }
#end

// The matrix that takes <u, v, 0> to the point P1 + (u - u1) A + (v - v1) B of the triangle's
// plane, where A and B are the directions in which u and v grow across the triangle, and the
// z axis to the unit normal of that plane.
#macro Trimap_Transform(P1, UV1, P2, UV2, P3, UV3)
  #local Trimap_E2 = P2 - P1;
  #local Trimap_E3 = P3 - P1;
  #local Trimap_D2 = UV2 - UV1;
  #local Trimap_D3 = UV3 - UV1;
  #local Trimap_Det = Trimap_D2.u * Trimap_D3.v - Trimap_D3.u * Trimap_D2.v;
  #local Trimap_N = <0, 0, 0>;
  #if (abs(Trimap_Det) > 1e-20)
    #local Trimap_A = (Trimap_D3.v * Trimap_E2 - Trimap_D2.v * Trimap_E3) / Trimap_Det;
    #local Trimap_B = (Trimap_D2.u * Trimap_E3 - Trimap_D3.u * Trimap_E2) / Trimap_Det;
    #local Trimap_N = vcross(Trimap_A, Trimap_B);
  #end
  #if (vlength(Trimap_N) > 0)
    #local Trimap_N = vnormalize(Trimap_N);
    #local Trimap_T = P1 - UV1.u * Trimap_A - UV1.v * Trimap_B;
    matrix <Trimap_A.x, Trimap_A.y, Trimap_A.z,
            Trimap_B.x, Trimap_B.y, Trimap_B.z,
            Trimap_N.x, Trimap_N.y, Trimap_N.z,
            Trimap_T.x, Trimap_T.y, Trimap_T.z>
  #else
    // No area in texture space, or none in space: shrink texture space around the centre of the
    // texture coordinates so far that the whole triangle shows the texture there.
    #local Trimap_S = 1e6 * (1 + vlength(Trimap_E2) + vlength(Trimap_E3));
    #local Trimap_C = (UV1 + UV2 + UV3) / 3;
    matrix <Trimap_S, 0, 0,
            0, Trimap_S, 0,
            0, 0, Trimap_S,
            P1.x - Trimap_S * Trimap_C.u, P1.y - Trimap_S * Trimap_C.v, P1.z>
  #end
#end

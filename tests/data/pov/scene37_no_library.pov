#version 3.7;
global_settings { assumed_gamma 1.0 }
#declare MarlquinmaxX =  3;
#declare MarlquinminX = -1;
#declare MarlquinmaxY =  4;
#declare MarlquinminY =  0;
#declare MarlquinmaxZ =  3;
#declare MarlquinminZ = -1;
camera {
    location < 1, 2,-7>
    look_at < 1, 2, 1>
}
light_source { <-5, 20,-5> rgb<1,1,1>}
light_source { < 15, 20,-5> rgb<1,1,1>}
background {rgb<0.5,0.5,0.5>}
#declare Marlquin_Texture = texture
{
#if (file_exists("Marlquin.tga"))
    pigment { image_map { tga "Marlquin.tga" } }
#else
    pigment { rgb <0.8, 0.8, 0.8> }
#end
}
#declare Marlquin_Texture_MarlquinSkin = texture {Marlquin_Texture}
#declare Marlquin_Texture_MarlquinSkinLeft2 = texture {Marlquin_Texture}
#declare Marlquin_Texture_MarlquinMAT01b = texture {Marlquin_Texture}
#declare ConvObject =
union
{
    #include "figure.inc"
}
object {ConvObject}

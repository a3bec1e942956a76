#version 3.7;
global_settings { assumed_gamma 1.0 }
#declare MarlquinmaxX =  3;
#declare MarlquinminX = -1;
#declare MarlquinmaxY =  4;
#declare MarlquinminY =  0;
#declare MarlquinmaxZ =  3;
#declare MarlquinminZ = -1;
#declare MarlquinViewAspect = image_width / image_height;
#declare MarlquinViewDistance = max( 5.99675815917864,  2.37211858310313 + 4.70588235294118 / MarlquinViewAspect);
camera {
    location < 1, 2, 1> + 1 * MarlquinViewDistance * < 0, 0.207911690817759,-0.978147600733806>
    look_at < 1, 2, 1>
    right x * MarlquinViewAspect
}
light_source { < 1, 2, 1> + 2 * MarlquinViewDistance * <-0.3, 0.550263351074591,-0.90537850894759> rgb <1,1,1> }
light_source { < 1, 2, 1> + 2 * MarlquinViewDistance * < 1.2, 0.40354121096452,-0.936565262570254> rgb <0.35,0.35,0.35> shadowless }
#default { finish { ambient 0.12 diffuse 0.75 } }
background {rgb<0.03,0.04,0.06>}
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

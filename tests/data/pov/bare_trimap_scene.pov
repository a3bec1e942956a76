#include "Trimap.mcr"
#declare MarlquinmaxX =  2;
#declare MarlquinminX =  0;
#declare MarlquinmaxY =  1.5;
#declare MarlquinminY =  0;
#declare MarlquinmaxZ =  0;
#declare MarlquinminZ =  0;
camera {
    location < 1, 0.75,-4>
    look_at < 1, 0.75, 0>
}
light_source { < 0, 7.5, 0> rgb<1,1,1>}
light_source { < 10, 7.5, 0> rgb<1,1,1>}
background {rgb<0.5,0.5,0.5>}
#declare Marlquin_Texture = texture
{
    pigment
    {
        image_map
        {
            tga "Marlquin.tga"
        }
    }
}
#declare ConvObject =
union
{
    #include "figure.inc"
}
object {ConvObject}

#version 3.7;
global_settings { assumed_gamma 1.0 }
#declare MarlquinViewAspect = image_width / image_height;
#declare MarlquinViewKey = 1 / MarlquinViewAspect;
#if (MarlquinViewKey >= 16) #declare MarlquinViewPlace = <-0.018565684608834, 0.0114892957734073, 181.567463957222>;
#elseif (MarlquinViewKey >= 8) #declare MarlquinViewPlace = <-0.0371313692176682, 0.0229785915468145, 90.783731978611> + (MarlquinViewKey - 8) / 8 * (<-0.018565684608834, 0.0114892957734073, 181.567463957222> - <-0.0371313692176682, 0.0229785915468145, 90.783731978611>);
#elseif (MarlquinViewKey >= 4) #declare MarlquinViewPlace = <-0.0742627384353367, 0.0459571830936293, 45.3918659893055> + (MarlquinViewKey - 4) / 4 * (<-0.0371313692176682, 0.0229785915468145, 90.783731978611> - <-0.0742627384353367, 0.0459571830936293, 45.3918659893055>);
#elseif (MarlquinViewKey >= 2) #declare MarlquinViewPlace = <-0.148525476870674, 0.0919143661872589, 22.6959329946527> + (MarlquinViewKey - 2) / 2 * (<-0.0742627384353367, 0.0459571830936293, 45.3918659893055> - <-0.148525476870674, 0.0919143661872589, 22.6959329946527>);
#elseif (MarlquinViewKey >= 1.33333333333333) #declare MarlquinViewPlace = <-0.222788215306011, 0.137871549280889, 15.1306219964352> + (MarlquinViewKey - 1.33333333333333) / 0.666666666666667 * (<-0.148525476870674, 0.0919143661872589, 22.6959329946527> - <-0.222788215306011, 0.137871549280889, 15.1306219964352>);
#elseif (MarlquinViewKey >= 1) #declare MarlquinViewPlace = <-0.297050953741348, 0.183828732374518, 11.3479664973264> + (MarlquinViewKey - 1) / 0.333333333333333 * (<-0.222788215306011, 0.137871549280889, 15.1306219964352> - <-0.297050953741348, 0.183828732374518, 11.3479664973264>);
#elseif (MarlquinViewKey >= 0.75) #declare MarlquinViewPlace = <-0.396067938321797, 0.245104976499357, 8.51097487299478> + (MarlquinViewKey - 0.75) / 0.25 * (<-0.297050953741348, 0.183828732374518, 11.3479664973264> - <-0.396067938321797, 0.245104976499357, 8.51097487299478>);
#elseif (MarlquinViewKey >= 0.5625) #declare MarlquinViewPlace = <-0.480008037801581, 0.297050953741348, 7.02264130095481> + (MarlquinViewKey - 0.5625) / 0.1875 * (<-0.396067938321797, 0.245104976499357, 8.51097487299478> - <-0.480008037801581, 0.297050953741348, 7.02264130095481>);
#elseif (MarlquinViewKey >= 0.5) #declare MarlquinViewPlace = <-0.480008037801581, 0.297050953741348, 7.02264130095481>;
#elseif (MarlquinViewKey >= 0.333333333333333) #declare MarlquinViewPlace = <-0.480008037801581, 0.297050953741348, 7.02264130095481>;
#elseif (MarlquinViewKey >= 0.25) #declare MarlquinViewPlace = <-0.480008037801581, 0.297050953741348, 7.02264130095481>;
#elseif (MarlquinViewKey >= 0.125) #declare MarlquinViewPlace = <-0.480008037801581, 0.297050953741348, 7.02264130095481>;
#elseif (MarlquinViewKey >= 0.0625) #declare MarlquinViewPlace = <-0.480008037801581, 0.297050953741348, 7.02264130095481>;
#else #declare MarlquinViewPlace = <-0.480008037801581, 0.297050953741348, 7.02264130095481>;
#end
#declare MarlquinViewCentre = < 1, 2, 1>;
#declare MarlquinViewRight = < 0.848048096156426, 0, 0.529919264233205>;
#declare MarlquinViewUp = <-0.163754058294729, 0.951056516295154, 0.262061273759655>;
#declare MarlquinViewToCamera = < 0.503983169359323, 0.309016994374947,-0.806541667981268>;
#declare MarlquinViewDistance = MarlquinViewPlace.z;
#declare MarlquinViewLocation = MarlquinViewCentre + MarlquinViewPlace.x * MarlquinViewRight + MarlquinViewPlace.y * MarlquinViewUp + MarlquinViewDistance * MarlquinViewToCamera;
camera {
    location MarlquinViewLocation
    direction z * 1.75
    right x * MarlquinViewAspect
    sky < 0, 1, 0>
    look_at MarlquinViewLocation - MarlquinViewToCamera
}
light_source { MarlquinViewCentre + 3 * MarlquinViewDistance * < 0.0364240418270252, 0.58845503783457,-0.807709079820265> rgb 1.1 }
light_source { MarlquinViewCentre + 3 * MarlquinViewDistance * < 0.997243374074342, 0.00940288770483053,-0.0736018924188289> rgb 0.3 shadowless }
light_source { MarlquinViewCentre + 3 * MarlquinViewDistance * <-0.287467557977285, 0.60785449551932, 0.740186000534683> rgb 0.7 shadowless }
#default { finish { ambient 0.06 diffuse 0.75 } }
sky_sphere { pigment {
    function { min(0.5 * min(max(0.5 + 1.75 * y / max(z, 0.001), 0), 1) + min(max((0.2 - z) / 0.2, 0), 1) * (0.9 * max(-x, 0) + 0.4 * max(y, 0)), 1) }
    color_map { [0 srgb <0.31, 0.32, 0.34>] [0.5 srgb <0.4, 0.41, 0.44>] [1 srgb <0.95, 0.95, 0.95>] }
    matrix < 0.848048096156426, 0, 0.529919264233205, -0.163754058294729, 0.951056516295154, 0.262061273759655, -0.503983169359323,-0.309016994374947, 0.806541667981268, 0, 0, 0>
} }
#include "figure.inc"
object { figure no_shadow }

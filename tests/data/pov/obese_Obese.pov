#declare MarlquinmaxX =  1;
#declare MarlquinminX = -1;
#declare MarlquinmaxY =  2;
#declare MarlquinminY =  0;
#declare MarlquinmaxZ =  2;
#declare MarlquinminZ = -2;
camera {
    location < 0 , 1 ,-8 >
    look_at < 0 , 1 , 0 >
}
default {finish {ambient 1 }}
background {rgb<0.5,0.5,0.75>}
// Group arm
// Material Skin
//Face Number 1
cylinder {<-1,0,2>,<1,0,2>,0.004 pigment{rgb 0.2}}
cylinder {<1,0,2>,<1,2,0>,0.004 pigment{rgb 0.4}}
cylinder {<1,2,0>,<0,2,-2>,0.004 pigment{rgb 0.6}}
cylinder {<0,2,-2>,<-1,1,-0.5>,0.004 pigment{rgb 0.8}}
cylinder {<-1,0,2>,<-1,1,-0.5>,0.004 pigment{rgb 1}}
// Group leg
// Material Skin
//Face Number 5
cylinder {<0,0.5,0>,<-1,0,2>,0.004 pigment{rgb 0.1666667}}
cylinder {<-1,0,2>,<1,0,2>,0.004 pigment{rgb 0.3333333}}
cylinder {<1,0,2>,<1,2,0>,0.004 pigment{rgb 0.5}}
cylinder {<1,2,0>,<0,2,-2>,0.004 pigment{rgb 0.6666667}}
cylinder {<0,2,-2>,<-1,1,-0.5>,0.004 pigment{rgb 0.8333333}}
cylinder {<0,0.5,0>,<-1,1,-0.5>,0.004 pigment{rgb 1}}
// Group leg
// Material Cloth
//Face Number 6
cylinder {<0,0.5,0>,<-1,0,2>,0.004 pigment{rgb 0.1666667}}
cylinder {<-1,0,2>,<1,0,2>,0.004 pigment{rgb 0.3333333}}
cylinder {<1,0,2>,<1,2,0>,0.004 pigment{rgb 0.5}}
cylinder {<1,2,0>,<0,2,-2>,0.004 pigment{rgb 0.6666667}}
cylinder {<0,2,-2>,<-1,1,-0.5>,0.004 pigment{rgb 0.8333333}}
cylinder {<0,0.5,0>,<-1,1,-0.5>,0.004 pigment{rgb 1}}

; Terrain Fog Of War: the overlay whose vertex alpha is the fog level.
; c0 (0), c1 (1), c4-c7 view-projection, c22 fog (start, end, 1 / (end - start)),
; c23 ambient, c24 texture scale and offset, c31 / c32 direction to and colour of the light.
vs.1.1
m4x4 r3, v0, c4
mov oPos, r3
mov oT0.xy, v3
mov oD0, v2
mov oFog.x, c1.x

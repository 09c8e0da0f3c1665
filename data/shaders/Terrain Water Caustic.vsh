; Terrain Water Caustic: the caustic texture laid over the ground under
; water from the world position, scaled and moved by c24.
; c0 (0), c1 (1), c4-c7 view-projection, c22 fog (start, end, 1 / (end - start)),
; c23 ambient, c24 texture scale and offset, c31 / c32 direction to and colour of the light.
vs.1.1
m4x4 r3, v0, c4
mov oPos, r3
mad oT0.xy, v0.xy, c24.xy, c24.zw
mov oD0, v2
; linear fog on the depth
add r4.x, c22.y, -r3.w
mul oFog.x, r4.x, c22.z

; Water lit by the ambient and one directional light, two texture layers.
; c0 (0), c1 (1), c4-c7 view-projection, c22 fog (start, end, 1 / (end - start)),
; c23 ambient, c24 texture scale and offset, c31 / c32 direction to and colour of the light.
vs.1.1
m4x4 r3, v0, c4
mov oPos, r3
mov oT0.xy, v3
mov oT1.xy, v4
mov r1, c23
dp3 r0.x, v1, c31
max r0.x, r0.x, c0.x
mad r1, r0.x, c32, r1
min r1, r1, c1
mul oD0.xyz, r1, v2
mov oD0.w, v2.w
; linear fog on the depth
add r4.x, c22.y, -r3.w
mul oFog.x, r4.x, c22.z

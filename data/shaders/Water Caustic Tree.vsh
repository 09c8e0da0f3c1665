; Water Caustic Tree: a swaying tree in water: its texture in t0, the caustic frame in t1 from its world position
; c0 (0), c1 (1), c3 (1 - t, t) frame blend, c4-c7 world-view-projection, c12-c15 world,
; c22 fog (start, end, 1 / (end - start)), c23 ambient, c25 material colour and opacity,
; c26 texture scale and offset, c31 / c32 direction to and colour of the light.
; c61 (wind x, wind y, 0.25, 0.5 / model width) the sway.
; c65 (-floor x, -floor y) the tree's ground cell, c26 (scale, scale, offset u, offset v).
vs.1.1
; sway: the crown leans with the wind, the more the higher the vertex
mul r8.x, v0.z, c61.w
mul r8.x, r8.x, c61.z
mov r5, v0
mad r5.xy, c61.xy, r8.xx, r5.xy
mov r6, v2
m4x4 r3, r5, c4
mov oPos, r3
; c26 holds the caustic offset here: the tree's own coordinates as they are
mov oT0.xy, v5.xy
m4x4 r7, r5, c12
add r7.xy, r7.xy, c65.xy
mad oT1.xy, r7.xy, c26.xy, c26.zw
mov r1, c23
dp3 r2.x, r6, c31
max r2.x, r2.x, c0.x
mad r1, r2.x, c32, r1
min r1, r1, c1
mul r2, v4, c25
mul oD0.xyz, r1, r2
mov oD0.w, r2.w
; linear fog on the depth
add r4.x, c22.y, -r3.w
mul oFog.x, r4.x, c22.z

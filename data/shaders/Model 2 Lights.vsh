; Model: lit by the ambient and two directional lights
; c0 (0), c1 (1), c3 (1 - t, t) frame blend, c4-c7 world-view-projection, c22 fog
; (start, end, 1 / (end - start)), c23 ambient, c25 material colour and opacity,
; c26 texture scale and offset, c31 + 2j / c32 + 2j direction to and colour of light j.
vs.1.1
m4x4 r3, v0, c4
mov oPos, r3
mad oT0.xy, v5.xy, c26.xy, c26.zw
mov r1, c23
dp3 r0.x, v2, c31
max r0.x, r0.x, c0.x
mad r1, r0.x, c32, r1
dp3 r0.x, v2, c33
max r0.x, r0.x, c0.x
mad r1, r0.x, c34, r1
min r1, r1, c1
mul r2, v4, c25
mul oD0.xyz, r1, r2
mov oD0.w, r2.w
; linear fog on the depth
add r4.x, c22.y, -r3.w
mul oFog.x, r4.x, c22.z

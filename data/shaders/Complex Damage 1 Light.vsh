; Complex Damage 1 Light: lit by the ambient and one light, two damage layers' coordinates in t1 and t2
; c0 (0), c1 (1), c3 (1 - t, t) frame blend, c4-c7 world-view-projection, c12-c15 world,
; c22 fog (start, end, 1 / (end - start)), c23 ambient, c25 material colour and opacity,
; c26 texture scale and offset, c31 / c32 direction to and colour of the light.
; c63 and c64 (scale u, scale v, offset v, offset u): the decal and the alpha damage halves.
vs.1.1
mov r5, v0
mov r6, v2
m4x4 r3, r5, c4
mov oPos, r3
mad r0.xy, v5.xy, c26.xy, c26.zw
mov oT0.xy, r0.xy
mov r1, c23
dp3 r2.x, r6, c31
max r2.x, r2.x, c0.x
mad r1, r2.x, c32, r1
min r1, r1, c1
mul r2, v4, c25
mul oD0.xyz, r1, r2
mov oD0.w, r2.w
; damage coordinates: the texture's halves picked by c63.w (0 clean, 0.5 damaged)
mov r8.x, c63.w
mov r8.y, c63.z
mad oT1.xy, v5.xy, c63.xy, r8.xy
; damage coordinates: the texture's halves picked by c64.w (0 clean, 0.5 damaged)
mov r8.x, c64.w
mov r8.y, c64.z
mad oT2.xy, v5.xy, c64.xy, r8.xy
; linear fog on the depth
add r4.x, c22.y, -r3.w
mul oFog.x, r4.x, c22.z

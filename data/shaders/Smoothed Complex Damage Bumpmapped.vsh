; Smoothed Complex Damage Bumpmapped: the bump-mapped model with two damage layers' coordinates in t2 and t3
; c0 (0), c1 (1), c3 (1 - t, t) frame blend, c4-c7 world-view-projection, c12-c15 world,
; c22 fog (start, end, 1 / (end - start)), c23 ambient, c25 material colour and opacity,
; c26 texture scale and offset, c31 / c32 direction to and colour of the light.
; c63 and c64 (scale u, scale v, offset v, offset u): the decal and the alpha damage halves.
vs.1.1
def c90, 0.5, 0.5, 0.5, 0.5
mul r5, v0, c3.x
mad r5, v1, c3.y, r5
mul r6, v2, c3.x
mad r6, v3, c3.y, r6
dp3 r7.x, r6, r6
rsq r7.x, r7.x
mul r6, r6, r7.x
m4x4 r3, r5, c4
mov oPos, r3
mad r0.xy, v5.xy, c26.xy, c26.zw
mov oT0.xy, r0.xy
mov oT1.xy, r0.xy
mul oD0, v4, c25
; light direction in tangent space (S, T and N blended between the frames), biased into 0..1
mul r9, v6, c3.x
mad r9, v7, c3.y, r9
mul r10, v8, c3.x
mad r10, v9, c3.y, r10
dp3 r1.x, r9, c31
dp3 r1.y, r10, c31
dp3 r1.z, r6, c31
mad oD1.xyz, r1, c90, c90
mov oD1.w, c1.w
; damage coordinates: the texture's halves picked by c63.w (0 clean, 0.5 damaged)
mov r8.x, c63.w
mov r8.y, c63.z
mad oT2.xy, v5.xy, c63.xy, r8.xy
; damage coordinates: the texture's halves picked by c64.w (0 clean, 0.5 damaged)
mov r8.x, c64.w
mov r8.y, c64.z
mad oT3.xy, v5.xy, c64.xy, r8.xy
; linear fog on the depth
add r4.x, c22.y, -r3.w
mul oFog.x, r4.x, c22.z

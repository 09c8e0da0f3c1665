; Smoothed Model Bumpmapped: two animation frames blended, the base colour
; unlit, the light carried into the blended tangent space.
; c0 (0), c1 (1), c3 (1 - t, t) frame blend, c4-c7 world-view-projection, c22 fog
; (start, end, 1 / (end - start)), c23 ambient, c25 material colour and opacity,
; c26 texture scale and offset, c31 + 2j / c32 + 2j direction to and colour of light j.
vs.1.1
def c90, 0.5, 0.5, 0.5, 0.5
mul r5, v0, c3.x
mad r5, v1, c3.y, r5
mul r6, v2, c3.x
mad r6, v3, c3.y, r6
mul r7, v6, c3.x
mad r7, v7, c3.y, r7
mul r8, v8, c3.x
mad r8, v9, c3.y, r8
m4x4 r3, r5, c4
mov oPos, r3
mad r0.xy, v5.xy, c26.xy, c26.zw
mov oT0.xy, r0.xy
mov oT1.xy, r0.xy
mul oD0, v4, c25
dp3 r1.x, r7, c31
dp3 r1.y, r8, c31
dp3 r1.z, r6, c31
mad oD1.xyz, r1, c90, c90
mov oD1.w, c1.w
; linear fog on the depth
add r4.x, c22.y, -r3.w
mul oFog.x, r4.x, c22.z

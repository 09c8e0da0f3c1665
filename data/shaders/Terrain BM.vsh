; Terrain BM: ground lit per pixel: the light carried into the vertex's tangent
; space (v5, v6 and the normal), biased into 0..1.
; c0 (0), c1 (1), c4-c7 view-projection, c22 fog (start, end, 1 / (end - start)),
; c23 ambient, c24 texture scale and offset, c31 / c32 direction to and colour of the light.
vs.1.1
def c90, 0.5, 0.5, 0.5, 0.5
m4x4 r3, v0, c4
mov oPos, r3
mov oT0.xy, v3
mov oT1.xy, v3
mov r1, c23
min r1, r1, c1
mul oD0.xyz, r1, v2
mov oD0.w, v2.w
dp3 r2.x, v5, c31
dp3 r2.y, v6, c31
dp3 r2.z, v1, c31
mad oD1.xyz, r2, c90, c90
; linear fog on the depth
add r4.x, c22.y, -r3.w
mul r4.x, r4.x, c22.z
mov oD1.w, c1.w
mov oFog.x, r4.x

; Cloaked Model: lit by one light, faded to the visibility and its texture shimmering along c67
; c0 (0), c1 (1), c3 (1 - t, t) frame blend, c4-c7 world-view-projection, c12-c15 world,
; c22 fog (start, end, 1 / (end - start)), c23 ambient, c25 material colour and opacity,
; c26 texture scale and offset, c31 / c32 direction to and colour of the light.
; c66 (visibility, 1 - visibility, 0, 0), c67 the shimmer direction in the world.
vs.1.1
def c91, 0.1, 0.1, 0.0, 0.0
mov r5, v0
mov r6, v2
m4x4 r3, r5, c4
mov oPos, r3
m3x3 r7.xyz, r6, c12
dp3 r8.x, r7, c67
mul r8.x, r8.x, c66.y
mul r8.xy, r8.xx, c91.xy
mad r0.xy, v5.xy, c26.xy, c26.zw
add oT0.xy, r0.xy, r8.xy
mov r1, c23
dp3 r2.x, r6, c31
max r2.x, r2.x, c0.x
mad r1, r2.x, c32, r1
min r1, r1, c1
mul r2, v4, c25
mul oD0.xyz, r1, r2
mul oD0.w, r2.w, c66.x
; linear fog on the depth
add r4.x, c22.y, -r3.w
mul oFog.x, r4.x, c22.z

; Burning Smoothed Model: the model's own texture in t0 and the burn texture in t1, scrolled upwards over time
; c0 (0), c1 (1), c3 (1 - t, t) frame blend, c4-c7 world-view-projection, c12-c15 world,
; c22 fog (start, end, 1 / (end - start)), c23 ambient, c25 material colour and opacity,
; c26 texture scale and offset, c31 / c32 direction to and colour of the light.
; c62 (burn texture scale, 1, 1, phase): t1 = t0 x scale, moved by the phase.
vs.1.1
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
mul r8.xy, r0.xy, c62.xx
mov r9.x, c0.x
mov r9.y, c62.w
add oT1.xy, r8.xy, r9.xy
mul oD0, v4, c25
; linear fog on the depth
add r4.x, c22.y, -r3.w
mul oFog.x, r4.x, c22.z

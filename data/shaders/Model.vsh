; Model: unlit
; c0 (0), c1 (1), c3 (1 - t, t) frame blend, c4-c7 world-view-projection, c22 fog
; (start, end, 1 / (end - start)), c23 ambient, c25 material colour and opacity,
; c26 texture scale and offset, c31 + 2j / c32 + 2j direction to and colour of light j.
vs.1.1
m4x4 r3, v0, c4
mov oPos, r3
mad oT0.xy, v5.xy, c26.xy, c26.zw
mul oD0, v4, c25
; linear fog on the depth
add r4.x, c22.y, -r3.w
mul oFog.x, r4.x, c22.z

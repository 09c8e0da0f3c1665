; Particle Effects: a corner of a camera-facing quad: the centre v0 moved
; by v1.x along the camera's right axis (v1) and v1.y along its up axis
; (v2) as the effect fills them; colour v3 (v5 the second colour).
; c0 (0), c1 (1), c4-c7 view-projection, c22 fog (start, end, 1 / (end - start)).
vs.1.1
mov r5, v0
add r5.xyz, r5, v1
add r5.xyz, r5, v2
m4x4 r3, r5, c4
mov oPos, r3
mov oT0.xy, v4
mov oD0, v3
mov oD1, v5
; linear fog on the depth
add r4.x, c22.y, -r3.w
mul oFog.x, r4.x, c22.z

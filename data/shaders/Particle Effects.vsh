; Particle Effects: a corner of an effect's quad. v0 is the corner of the
; unit quad, v3 its colour and v4 its texture coordinates; v5 holds, in
; each of its four bytes, the number of the first of the four constants
; c[n] to c[n + 3] that carry the quad's own transformation (its turn,
; size and place). The corner goes through that transformation, then
; through the view-projection.
; c0 (0), c4-c7 view-projection, c22 fog (start, end, 1 / (end - start)).
vs.1.1
def c95, 255.0, 0.5, 0.0, 1.0
mad r0.x, v5.x, c95.x, c95.y
mov a0.x, r0.x
mov r5, v0
mov r5.w, c95.w
dp4 r6.x, r5, c[a0.x]
dp4 r6.y, r5, c[a0.x + 1]
dp4 r6.z, r5, c[a0.x + 2]
mov r6.w, c95.w
m4x4 r3, r6, c4
mov oPos, r3
mov oT0.xy, v4
mov oD0, v3
mov oD1, c0
; linear fog on the depth
add r4.x, c22.y, -r3.w
mul oFog.x, r4.x, c22.z

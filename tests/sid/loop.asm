; Tarnwell test tune: loop. Every voice's sequence lasts 128 ticks and every note
; starts its instrument afresh (pulse width, arpeggio and vibrato phases), so the
; register stream repeats exactly every 128 frames (2.56 s) once the first note of
; each voice has started: an importer can find the loop and end the dump after
; one period.
!source "psid.asm"
+psid_header 1, 1, 0, "Tarnwell test: loop"
!pseudopc $1000 {
!source "loop_song.asm"
}

; Tarnwell test tune: hard restart. Three voices of sixteenth notes at 50 ticks a
; second, every note preceded by the two-tick hard restart; the instruments' slow
; decay and release rates leave the envelopes' rate counters high, so the restart's
; write of rate 0 provokes the 6581's envelope delay on most notes.
CIA_PERIOD = 0
FILTER_ROUTE = 0
FILTER_MODE = 0
FILTER_SWEEP = 0
CUT_MIN = 0
CUT_MAX = 0

!source "psid.asm"
+psid_header 1, 1, 0, "Tarnwell test: hard restart"
!pseudopc $1000 {
!source "notes.asm"
!source "player.asm"

arp_table
        !byte 0
instruments
        ;             wave1 wave2 AD   SR   PW  PWS ARP VIB SLIDE FLAGS
        +instrument   $41,  $40,  $0A, $8A, $06, 0,  0,  0,  0,   HR          ; 0 bass
        +instrument   $21,  $20,  $2B, $AB, 0,   0,  0,  0,  0,   HR          ; 1 lead
        +instrument   $11,  $10,  $0C, $09, 0,   0,  0,  0,  0,   HR          ; 2 counter line

songs_lo !byte <bass, <lead, <counter
songs_hi !byte >bass, >lead, >counter

bass    !byte INS+0, DUR+6
        !byte a1, a1, a2, a1, a1, a2, a1, a2, f1, f1, f2, f1, g1, g2, g1, g2
        !byte c2, c2, c3, c2, c2, c3, c2, c3, e1, e1, e2, e1, e1, e2, gs1, b1
        !byte LOOP
lead    !byte INS+1, DUR+12
        !byte a3, c4, e4, d4, c4, e4, g4, e4
        !byte DUR+6, e4, g4, c5, g4, DUR+12, e4, c4, DUR+24, b3, gs3
        !byte LOOP
counter !byte INS+2, DUR+6
        !byte e5, a5, c6, a5, e5, a5, c6, a5, f5, a5, c6, a5, g5, b5, d6, b5
        !byte g5, c6, e6, c6, g5, c6, e6, c6, e5, gs5, b5, gs5, e5, gs5, b5, e6
        !byte LOOP
}

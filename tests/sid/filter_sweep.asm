; Tarnwell test tune: filter sweep. Bass and chords through the low-pass filter, its
; cutoff climbing and falling by one step of $D416 a frame ($08 to $A0, 3 s each
; way); the melody on voice 3 is unfiltered. No resonance: a zsid tune cannot
; carry it.
CIA_PERIOD = 0
FILTER_ROUTE = $03
FILTER_MODE = $10
FILTER_SWEEP = 1
CUT_MIN = $08
CUT_MAX = $A0

!source "psid.asm"
+psid_header 1, 1, 0, "Tarnwell test: filter sweep"
!pseudopc $1000 {
!source "notes.asm"
!source "player.asm"

arp_table
        !byte 0
instruments
        ;             wave1 wave2 AD   SR   PW  PWS ARP VIB SLIDE FLAGS
        +instrument   $21,  $20,  $08, $C8, 0,   0,  0,  0,  0,   HR          ; 0 bass
        +instrument   $41,  $40,  $48, $AA, $06, 0,  0,  0,  0,   0           ; 1 pad
        +instrument   $11,  $10,  $0A, $A9, 0,   0,  0,  0,  0,   HR          ; 2 melody

songs_lo !byte <bass, <pad, <melody
songs_hi !byte >bass, >pad, >melody

bass    !byte INS+0, DUR+6
        !byte e1, e2, e1, e1, e2, e1, g1, a1, c2, c2, c1, c2, d2, d1, b1, d2
        !byte LOOP
pad     !byte INS+1, DUR+24
        !byte e3, g3, c4, d4
        !byte LOOP
melody  !byte INS+2, DUR+12
        !byte b4, g4, e4, g4, c5, b4, a4, d5
        !byte DUR+24, e5, DUR+12, d5, c5, DUR+24, b4, REST
        !byte LOOP
}

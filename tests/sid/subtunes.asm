; Tarnwell test tune: subtunes. Three songs in one file, init's A choosing: 1 chords
; as arpeggios, 2 vibrato leads, 3 drums (a noise-and-triangle kick whose pitch
; falls, a noise snare and hi-hat) over a bass.
CIA_PERIOD = 0
FILTER_ROUTE = 0
FILTER_MODE = 0
FILTER_SWEEP = 0
CUT_MIN = 0
CUT_MAX = 0

!source "psid.asm"
+psid_header 3, 1, 0, "Tarnwell test: subtunes"
!pseudopc $1000 {
!source "notes.asm"
!source "player.asm"

arp_table
        !byte 0
MAJOR = * - arp_table
        !byte 0, 4, 7
MINOR = * - arp_table
        !byte 0, 3, 7
instruments
        ;             wave1 wave2 AD   SR   PW  PWS ARP    VIB SLIDE FLAGS
        +instrument   $41,  $40,  $09, $A9, $08, 16, MAJOR, 0,  0,   HR          ; 0 major chord
        +instrument   $41,  $40,  $09, $A9, $08, 16, MINOR, 0,  0,   HR          ; 1 minor chord
        +instrument   $21,  $20,  $08, $88, 0,   0,  0,     0,  0,   HR          ; 2 bass
        +instrument   $11,  $10,  $2A, $CA, 0,   0,  0,     1,  0,   HR          ; 3 vibrato lead
        +instrument   $41,  $40,  $4A, $AA, $05, 0,  0,     1,  0,   0           ; 4 vibrato pad
        +instrument   $81,  $10,  $08, $00, 0,   0,  0,     0,  6,   HR          ; 5 kick
        +instrument   $81,  $40,  $09, $00, $08, 0,  0,     0,  2,   HR          ; 6 snare
        +instrument   $81,  $80,  $04, $00, 0,   0,  0,     0,  0,   HR          ; 7 hi-hat
        +instrument   $00,  $00,  $00, $00, 0,   0,  0,     0,  0,   0           ; 8 silent

songs_lo !byte <arp_chords, <arp_bass, <silent
         !byte <vib_lead, <vib_pad, <vib_bass
         !byte <drums, <hats, <drum_bass
songs_hi !byte >arp_chords, >arp_bass, >silent
         !byte >vib_lead, >vib_pad, >vib_bass
         !byte >drums, >hats, >drum_bass

silent  !byte INS+8, DUR+31, REST, LOOP

arp_chords
        !byte DUR+24, INS+1, a3, INS+1, a3, INS+0, f3, INS+0, g3
        !byte INS+0, c4, INS+0, c4, INS+1, e3, INS+0, e3
        !byte LOOP
arp_bass
        !byte INS+2, DUR+12
        !byte a1, a2, a1, a2, f1, f2, g1, g2, c2, c3, c2, c3, e1, e2, e1, gs1
        !byte LOOP

vib_lead
        !byte INS+3, DUR+24, e4, DUR+12, g4, a4, DUR+24, b4, a4
        !byte DUR+12, g4, e4, DUR+24, d4, DUR+31, e4, DUR+17, REST
        !byte LOOP
vib_pad !byte INS+4, DUR+24, c3, c3, b2, b2, a2, a2, b2, b2
        !byte LOOP
vib_bass
        !byte INS+2, DUR+12, c2, c2, g1, g1, a1, a1, e1, e1
        !byte LOOP

drums   !byte DUR+12
        !byte INS+5, c4, INS+7, c6, INS+6, g4, INS+7, c6
        !byte INS+5, c4, INS+5, c4, INS+6, g4, INS+7, c6
        !byte LOOP
hats    !byte INS+7, DUR+6, REST, c6, c6, c6, REST, c6, REST, c6
        !byte LOOP
drum_bass
        !byte INS+2, DUR+6
        !byte d2, d2, d3, d2, REST, d2, c3, d3, f1, f1, f2, f1, g1, g1, g2, a1
        !byte LOOP
}

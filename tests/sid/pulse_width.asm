; Tarnwell test tune: pulse width. Three pulse voices whose widths sweep between
; $0200 and $0E00 at different speeds, running on across the notes as trackers'
; pulse programs do; hard restarts on the lead only.
CIA_PERIOD = 0
FILTER_ROUTE = 0
FILTER_MODE = 0
FILTER_SWEEP = 0
CUT_MIN = 0
CUT_MAX = 0

!source "psid.asm"
+psid_header 1, 1, 0, "Tarnwell test: pulse width"
!pseudopc $1000 {
!source "notes.asm"
!source "player.asm"

arp_table
        !byte 0
instruments
        ;             wave1 wave2 AD   SR   PW  PWS ARP VIB SLIDE FLAGS
        +instrument   $41,  $40,  $08, $A8, $08, 40, 0,  0,  0,   0           ; 0 bass
        +instrument   $41,  $40,  $88, $8A, $04, 24, 0,  0,  0,   0           ; 1 pad
        +instrument   $41,  $40,  $0A, $AA, $02, 96, 0,  0,  0,   HR          ; 2 lead

songs_lo !byte <bass, <pad, <lead
songs_hi !byte >bass, >pad, >lead

bass    !byte INS+0, DUR+12
        !byte d2, d2, d3, d2, as1, as1, as2, as1, c2, c2, c3, c2, a1, a1, a2, cs2
        !byte LOOP
pad     !byte INS+1, DUR+24        ; the gate stays on from one f3 to the next: one long note
        !byte f3, f3, e3, e3
        !byte LOOP
lead    !byte INS+2, DUR+6
        !byte d4, f4, a4, d5, a4, f4, DUR+12, a4, g4, f4, e4, d4
        !byte DUR+6, cs4, e4, a4, cs5, DUR+24, a4, e4
        !byte LOOP
}

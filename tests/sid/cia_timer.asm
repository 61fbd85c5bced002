; Tarnwell test tune: CIA timer. init sets CIA 1 timer A to 9828 cycles, half a PAL
; frame (312 lines of 63 cycles = 19656), so play runs twice a frame, as in the
; trackers' double-speed tunes: hard restarts of one frame, arpeggios at 100 Hz.
CIA_PERIOD = 9828
FILTER_ROUTE = 0
FILTER_MODE = 0
FILTER_SWEEP = 0
CUT_MIN = 0
CUT_MAX = 0

!source "psid.asm"
+psid_header 1, 1, 1, "Tarnwell test: CIA timer"
!pseudopc $1000 {
!source "notes.asm"
!source "player.asm"

arp_table
        !byte 0
MINOR = * - arp_table
        !byte 0, 3, 7
instruments
        ;             wave1 wave2 AD   SR   PW  PWS ARP    VIB SLIDE FLAGS
        +instrument   $41,  $40,  $09, $79, $04, 24, 0,     0,  0,   HR          ; 0 bass
        +instrument   $41,  $40,  $0A, $9A, $08, 0,  MINOR, 0,  0,   HR          ; 1 chord
        +instrument   $11,  $10,  $1B, $AB, 0,   0,  0,     0,  0,   HR          ; 2 melody

songs_lo !byte <bass, <chord, <melody
songs_hi !byte >bass, >chord, >melody

bass    !byte INS+0, DUR+12
        !byte c2, c2, c3, c2, ds2, ds2, ds3, ds2, f2, f2, f3, f2, g2, g2, g3, as2
        !byte LOOP
chord   !byte INS+1, DUR+24
        !byte c4, c4, REST, c4, gs3, gs3, as3, as3
        !byte LOOP
melody  !byte INS+2, DUR+24
        !byte g4, ds4, c4, ds4, gs4, f4, DUR+12, as4, g4, f4, d4
        !byte LOOP
}

; The loop test tunes' player and song (loop.asm, and rsid_raster.asm and
; own_interrupt.asm, timed by an interrupt of their own), sourced at $1000 after the
; header: instruments and sequences for player.asm, every voice's sequence 128
; ticks long and every note starting its instrument afresh, so that the register
; stream repeats exactly every 128 calls once each voice's first note has started.
CIA_PERIOD = 0
FILTER_ROUTE = 0
FILTER_MODE = 0
FILTER_SWEEP = 0
CUT_MIN = 0
CUT_MAX = 0

!source "notes.asm"
!source "player.asm"

arp_table
        !byte 0
MAJOR = * - arp_table
        !byte 0, 4, 7
instruments
        ;             wave1 wave2 AD   SR   PW  PWS ARP    VIB SLIDE FLAGS
        +instrument   $41,  $40,  $09, $89, $03, 48, 0,     0,  0,   HR | PW_RESET   ; 0 bass
        +instrument   $41,  $40,  $0A, $9A, $08, 0,  MAJOR, 0,  0,   HR | PW_RESET   ; 1 chord
        +instrument   $21,  $20,  $1A, $AA, 0,   0,  0,     1,  0,   HR | PW_RESET   ; 2 lead

songs_lo !byte <bass, <chord, <lead
songs_hi !byte >bass, >chord, >lead

bass    !byte INS+0, DUR+8                              ; 16 x 8 = 128 ticks
        !byte g1, g2, g1, g2, d2, d1, d2, d1, e1, e2, e1, e2, c2, c1, d2, d1
        !byte LOOP
chord   !byte INS+1, DUR+16                             ; 8 x 16 = 128 ticks
        !byte g3, g3, d3, d3, e3, e3, c3, d3
        !byte LOOP
lead    !byte INS+2, DUR+16, d5, DUR+8, b4, g4          ; 16 + 8 + 8
        !byte DUR+16, a4, DUR+8, fs4, d4                ; 32
        !byte DUR+16, g4, DUR+8, e4, b4                 ; 32
        !byte DUR+24, c5, DUR+8, d5                     ; 32
        !byte LOOP

; Tarnwell test tune: gate restart. The other hard-restart scheme: two ticks before
; each note only the gate drops, and the release runs at the instrument's rate 9 or 10
; (977 or 1954 cycles a step) until the note writes its attack/decay and gates on
; with attack rate 0 (9 cycles): the envelope's rate counter is then nearly always past
; the new period, and the 6581 starts the attack late.
CIA_PERIOD = 0
FILTER_ROUTE = 0
FILTER_MODE = 0
FILTER_SWEEP = 0
CUT_MIN = 0
CUT_MAX = 0

!source "psid.asm"
+psid_header 1, 1, 0, "Tarnwell test: gate restart"
!pseudopc $1000 {
!source "notes.asm"
!source "player.asm"

arp_table
        !byte 0
instruments
        ;             wave1 wave2 AD   SR   PW  PWS ARP VIB SLIDE FLAGS
        +instrument   $41,  $40,  $09, $69, $05, 0,  0,  0,  0,   HR | HR_GATE   ; 0 bass
        +instrument   $21,  $20,  $0A, $9A, 0,   0,  0,  0,  0,   HR | HR_GATE   ; 1 lead
        +instrument   $11,  $10,  $0A, $A9, 0,   0,  0,  0,  0,   HR | HR_GATE   ; 2 counter line

songs_lo !byte <bass, <lead, <counter
songs_hi !byte >bass, >lead, >counter

bass    !byte INS+0, DUR+6
        !byte d2, d2, d3, d2, f2, f2, f3, f2, c2, c2, c3, c2, as1, as1, as2, a1
        !byte LOOP
lead    !byte INS+1, DUR+12
        !byte d4, f4, a4, f4, DUR+6, g4, a4, c5, a4, DUR+12, f4, e4, DUR+24, d4
        !byte LOOP
counter !byte INS+2, DUR+6
        !byte a4, d5, f5, d5, a4, d5, f5, d5, g4, c5, e5, c5, f4, as4, d5, as4
        !byte LOOP
}

; The test tunes' player: a small tracker-style replay routine, assembled with acme
; into each tune after its PSID header (tune.asm) and before its own data.
;
; Each call of play is one tick. Per voice it reads a sequence of bytes:
;   0-83        a note (notes.asm); the voice's note length in ticks starts over
;   REST        gate off for one note length
;   INS+i       instrument i (0-24) for the following notes
;   DUR+n       note length n ticks (1-31) for the following notes
;   LOOP        back to the sequence's first byte
; Hard restart, the trackers' habit: two ticks before the next event of a voice whose
; instrument asks for it, the gate goes off and attack/decay and sustain/release go
; to 0, so that the next note's attack starts from silence. On the 6581 this write
; lowers the envelope's rate period under its running counter and so provokes the
; envelope delay: exactly what the importer has to get right. With HR_GATE the
; restart only drops the gate: the release runs at the instrument's own rate, and the
; next note's attack (rate 0) comes while the counter is past its period.
;
; An instrument is a 10-byte record (INST_* offsets below): the control byte of the
; note's first tick (with the gate bit), the waveform of the later ticks (gate bit
; clear, the note's gate state is kept), attack/decay, sustain/release, the pulse
; width's top byte at the note's start, the pulse-width sweep per tick (bouncing
; between $0200 and $0E00), an arpeggio (offset into arp_table, 0 none), vibrato
; (0 or 1: a triangle of +-2 steps of 1/128 of the frequency, 8 ticks a cycle), a
; pitch slide (drums: the frequency's top byte falls by a growing amount per tick)
; and flags.
;
; The tune defines, before including this file:
;   CIA_PERIOD    0, or the CIA 1 timer A period in cycles that init sets
;   FILTER_ROUTE  $D417: resonance (top nibble) and the filtered voices
;   FILTER_MODE   $D418's mode bits ($10 low-pass, $20 band-pass, 0 none)
;   FILTER_SWEEP  0, or 1 to sweep the cutoff between CUT_MIN and CUT_MAX
;   CUT_MIN, CUT_MAX   the cutoff's top eight bits ($D416)
; and after it: instruments (records), arp_table (starting with a dummy 0 byte),
; songs_lo/songs_hi (per song three sequence addresses, voice 1 first).

SID = $D400
ptr = $FB                       ; zero-page pointer to the current voice's sequence

INS  = $80
DUR  = $A0
REST = 84
LOOP = $FF

INST_WAVE1 = 0
INST_WAVE2 = 1
INST_AD    = 2
INST_SR    = 3
INST_PW    = 4
INST_PWS   = 5
INST_ARP   = 6
INST_VIB   = 7
INST_SLIDE = 8
INST_FLAGS = 9
HR         = 1                  ; flag: hard restart before each event
PW_RESET   = 2                  ; flag: pulse width back to INST_PW at each note
HR_GATE    = 4                  ; flag: the hard restart only drops the gate, ADSR kept

; The PSID entry points: init at the load address, play three bytes on.
        jmp init
        jmp play

; init: A = song number from 0.
init    sta song
        ldx #$18                ; silence the chip
        lda #0
-       sta SID,x
        dex
        bpl -
        jsr build_freqs
        lda song                ; Y = song * 3, the song's first sequence
        asl
        clc
        adc song
        tay
        ldx #0
-       lda songs_lo,y
        sta seq_lo,x
        lda songs_hi,y
        sta seq_hi,x
        lda #0
        sta pos,x
        sta wave,x
        sta inst,x
        sta pw_lo,x
        sta pw_dir,x
        lda #8
        sta pw_hi,x
        sta dur,x
        lda #1                  ; the first tick reads the first event
        sta count,x
        iny
        inx
        cpx #3
        bne -
        lda #CUT_MIN
        sta cutoff
        lda #0
        sta cut_dir
        sta SID+$15
        lda #CUT_MIN
        sta SID+$16
        lda #FILTER_ROUTE
        sta SID+$17
        lda #FILTER_MODE | $0F  ; full volume
        sta SID+$18
!if CIA_PERIOD {
        lda #<CIA_PERIOD        ; CIA 1 timer A: the play calls' period
        sta $DC04
        lda #>CIA_PERIOD
        sta $DC05
}
        rts

; play: one tick of all three voices, then the filter sweep.
play    ldx #2
voice   dec count,x
        bne +
        jsr event
        jmp next
+       lda count,x
        cmp #2
        bne ++
        ldy inst,x
        lda instruments+INST_FLAGS,y
        and #HR
        beq ++
        lda instruments+INST_FLAGS,y
        ldy regoff,x            ; hard restart: gate off, ADSR 0000
        and #HR_GATE
        bne hr_gate
        sta SID+5,y             ; A = 0 here
        sta SID+6,y
hr_gate lda wave,x
        and #$FE
        sta wave,x
        sta SID+4,y
        jmp next
++      jsr effects
next    dex
        bpl voice
!if FILTER_SWEEP {
        lda cut_dir             ; the cutoff climbs by one step a tick, then falls
        bne +
        inc cutoff
        lda cutoff
        cmp #CUT_MAX
        bcc ++
        inc cut_dir
        bne ++
+       dec cutoff
        lda cutoff
        cmp #CUT_MIN
        bcs ++
        dec cut_dir
++      lda cutoff
        sta SID+$16
}
        rts

; event: reads voice X's sequence up to its next note or rest and starts it.
event   lda seq_lo,x
        sta ptr
        lda seq_hi,x
        sta ptr+1
        ldy pos,x
ev_next lda (ptr),y
        iny
        cmp #LOOP
        bne +
        ldy #0
        beq ev_next
+       cmp #DUR
        bcc +
        and #$1F
        sta dur,x
        jmp ev_next
+       cmp #INS
        bcc +
        and #$1F                ; the record's offset: instrument * 10
        asl
        sta tmp
        asl
        asl
        clc
        adc tmp
        sta inst,x
        jmp ev_next
+       sta tmp
        tya
        sta pos,x
        lda dur,x
        sta count,x
        lda tmp
        cmp #REST
        bne +
        lda wave,x              ; a rest: gate off
        and #$FE
        sta wave,x
        ldy regoff,x
        sta SID+4,y
        rts
+       sta note,x              ; a note: the instrument's start values
        lda #0
        sta phase,x
        sta arp_step,x
        sta vib_step,x
        sta slide,x
        ldy inst,x
        lda instruments+INST_FLAGS,y
        and #PW_RESET
        beq +
        lda instruments+INST_PW,y
        sta pw_hi,x
        lda #0
        sta pw_lo,x
        sta pw_dir,x
+       lda instruments+INST_WAVE1,y
        sta wave,x
        lda instruments+INST_AD,y
        sta tmp
        lda instruments+INST_SR,y
        ldy regoff,x
        sta SID+6,y
        lda tmp
        sta SID+5,y
        ; fall through: the note's first tick of effects writes the rest

; effects: voice X's tick: waveform, pitch (arpeggio, slide, vibrato), pulse width.
effects ldy inst,x
        lda phase,x             ; after the first tick: the later waveform
        beq +
        lda wave,x
        and #1
        ora instruments+INST_WAVE2,y
        sta wave,x
+       lda instruments+INST_ARP,y
        beq +
        clc                     ; the arpeggio's offset for this tick
        adc arp_step,x
        tay
        lda arp_table,y
        ldy inst,x
+       clc
        adc note,x
        sty tmp
        tay
        lda freq_lo,y
        sta flo
        lda freq_hi,y
        sta fhi
        ldy tmp
        lda instruments+INST_SLIDE,y
        beq +
        clc                     ; slide: the fall grows by INST_SLIDE each tick
        adc slide,x
        bcc *+4
        lda #$FF
        sta slide,x
        lda fhi
        sec
        sbc slide,x
        bcs *+4
        lda #1
        sta fhi
+       lda instruments+INST_VIB,y
        beq vib_end
        lda flo                 ; vibrato step d = frequency / 128
        asl
        lda fhi
        rol
        sta dlo
        lda #0
        rol
        sta dhi
        sty tmp
        ldy vib_step,x
        lda vib_table,y
        beq vib_done
        bmi vib_down
        tay
-       clc
        lda flo
        adc dlo
        sta flo
        lda fhi
        adc dhi
        sta fhi
        dey
        bne -
        beq vib_done
vib_down
        eor #$FF
        clc
        adc #1
        tay
-       sec
        lda flo
        sbc dlo
        sta flo
        lda fhi
        sbc dhi
        sta fhi
        dey
        bne -
vib_done
        ldy tmp
vib_end lda instruments+INST_PWS,y
        beq pw_end
        sta tmp
        lda pw_dir,x
        bne +
        clc                     ; pulse width up to $0E00, then down to $0200
        lda pw_lo,x
        adc tmp
        sta pw_lo,x
        lda pw_hi,x
        adc #0
        sta pw_hi,x
        cmp #$0E
        bcc pw_end
        inc pw_dir,x
        bne pw_end
+       sec
        lda pw_lo,x
        sbc tmp
        sta pw_lo,x
        lda pw_hi,x
        sbc #0
        sta pw_hi,x
        cmp #$02
        bcs pw_end
        dec pw_dir,x
pw_end  ldy regoff,x
        lda flo
        sta SID,y
        lda fhi
        sta SID+1,y
        lda pw_lo,x
        sta SID+2,y
        lda pw_hi,x
        sta SID+3,y
        lda wave,x
        sta SID+4,y
        inc phase,x
        lda vib_step,x
        clc
        adc #1
        and #7
        sta vib_step,x
        inc arp_step,x
        lda arp_step,x
        cmp #3
        bcc +
        lda #0
        sta arp_step,x
+       rts

; build_freqs: the 84-entry frequency table, c0-b6, from octave 6 by halving.
; Octave 6 in PAL register units: f * 2^24 / 985248 Hz, f = 440 * 2^((n - 57) / 12)
; for n = 72 (c6, 1046.50 Hz -> 17820) to 83 (b6, 1975.53 Hz -> 33640), rounded.
build_freqs
        ldx #11
--      lda top_lo,x
        sta flo
        lda top_hi,x
        sta fhi
        txa
        clc
        adc #72
        tay
-       lda flo
        sta freq_lo,y
        lda fhi
        sta freq_hi,y
        lsr fhi
        ror flo
        tya
        sec
        sbc #12
        tay
        bcs -
        dex
        bpl --
        rts

top_lo  !byte <17820, <18880, <20003, <21192, <22452, <23787
        !byte <25202, <26700, <28288, <29970, <31752, <33640
top_hi  !byte >17820, >18880, >20003, >21192, >22452, >23787
        !byte >25202, >26700, >28288, >29970, >31752, >33640
regoff  !byte 0, 7, 14          ; each voice's first register
vib_table
        !byte 0, 1, 2, 1, 0, $FF, $FE, $FF

; The player's variables, inside the loaded image so that no driver code lands on them.
song    !byte 0
tmp     !byte 0
flo     !byte 0
fhi     !byte 0
dlo     !byte 0
dhi     !byte 0
cutoff  !byte 0
cut_dir !byte 0
seq_lo  !fill 3
seq_hi  !fill 3
pos     !fill 3
dur     !fill 3
count   !fill 3
inst    !fill 3
note    !fill 3
wave    !fill 3
phase   !fill 3
arp_step !fill 3
vib_step !fill 3
slide   !fill 3
pw_lo   !fill 3
pw_hi   !fill 3
pw_dir  !fill 3
freq_lo !fill 84
freq_hi !fill 84

; instrument: one record in the tune's instruments table (offsets INST_* above).
!macro instrument .wave1, .wave2, .ad, .sr, .pw, .pws, .arp, .vib, .slide, .flags {
        !byte .wave1, .wave2, .ad, .sr, .pw, .pws, .arp, .vib, .slide, .flags
}

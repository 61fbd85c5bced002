; Tarnwell test tune: a PSID tune without a play address, called by a handler of its
; own on CIA 1 timer A, twice per picture (9828 cycles). The header's speed bits
; say screen refresh, as they may in such a tune: the importer has to measure the
; period of the calls rather than believe them.
!source "psid.asm"
+sid_header 0, irq_init, 0, 1, 1, 0, "Tarnwell test: own interrupt"
!pseudopc $1000 {
!source "loop_song.asm"

TIMER_LATCH = 9828 - 1          ; the timer counts latch .. 0

irq_init
        sei
        jsr init
        lda #0                  ; no raster interrupt
        sta $D01A
        lda #$01
        sta $D019
        lda #<TIMER_LATCH
        sta $DC04
        lda #>TIMER_LATCH
        sta $DC05
        lda #$7F                ; of CIA 1's interrupts only timer A's
        sta $DC0D
        lda #$81
        sta $DC0D
        lda $DC0D
        lda #$11                ; timer A loaded and started
        sta $DC0E
        lda #<timer_irq
        sta $0314
        lda #>timer_irq
        sta $0315
        cli
        rts

; Entered through the $0314 vector, with A, X and Y saved by the interrupt entry.
timer_irq
        lda $DC0D               ; timer A acknowledged
        jsr play
        +irq_return
}

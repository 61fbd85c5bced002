; Tarnwell test tune: RSID, timed by a raster interrupt of its own. The loop's song,
; but the header gives no play address: init starts the song, banks the ROMs out,
; points the processor's interrupt vector at a handler of ours, asks the video chip
; for an interrupt at line $80 of every picture and then never returns, as RSID
; tunes do. The importer has to measure the period of the calls.
!source "psid.asm"
+sid_header 1, rsid_init, 0, 1, 1, 0, "Tarnwell test: RSID raster"
!pseudopc $1000 {
!source "loop_song.asm"

rsid_init
        sei
        jsr init
        lda #$35                ; RAM under the ROMs, I/O kept
        sta $01
        lda #<raster_irq
        sta $FFFE
        lda #>raster_irq
        sta $FFFF
        lda #$7F                ; no CIA 1 interrupts
        sta $DC0D
        lda $DC0D
        lda #$1B                ; line bit 8 clear
        sta $D011
        lda #$80
        sta $D012
        lda #$01                ; the raster interrupt on, a pending one cleared
        sta $D01A
        sta $D019
        cli
-       jmp -

raster_irq
        pha
        txa
        pha
        tya
        pha
        lda #$01
        sta $D019
        jsr play
        +irq_return
}

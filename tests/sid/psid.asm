; The PSID v2 header of the test tunes (all fields big-endian), followed by the C64
; load address. The tune's code and data follow, assembled at $1000: init there,
; play at $1003 (player.asm), unless the tune gives its own (sid_header).
;   +psid_header SONGS, START_SONG, SPEED, "TITLE"
; SPEED has one bit per song, song 1 in bit 0: 0 plays on the screen refresh, 1 on
; CIA 1 timer A, whose period the song's init sets.
!macro psid_header .songs, .start, .speed, .title {
        +sid_header 0, $1000, $1003, .songs, .start, .speed, .title
}

; The same header in full: RSID (1) or PSID (0), and the init and play addresses
; (play 0: the tune installs an interrupt handler of its own, which calls the player).
!macro sid_header .rsid, .init, .play, .songs, .start, .speed, .title {
        * = 0
!if .rsid {
        !text "RSID"
} else {
        !text "PSID"
}
        !be16 2                 ; version
        !be16 $7C               ; data offset: the size of this header
        !be16 0                 ; load address 0: the data's first two bytes hold it
        !be16 .init, .play
        !be16 .songs, .start
        !be32 .speed
        +psid_text .title       ; name
        +psid_text "Tarnwell"   ; author
        +psid_text "2026 Tarnwell"  ; released
        !be16 $0014             ; flags: own player, PAL (bits 2-3 = 1), 6581 (bits 4-5 = 1)
        !byte 0, 0              ; start page, page length: no relocation range given
        !be16 0                 ; reserved
        !word $1000             ; the C64 load address, little-endian
}

; A 32-byte text field, padded with zero bytes.
!macro psid_text .text {
.start  !text .text
        !fill 32 - (* - .start)
}

; The end of an interrupt handler entered with A, X and Y pushed in that order (as
; the machine's interrupt entry pushes them before it jumps through $0314): they
; are restored and the interrupt returns.
!macro irq_return {
        pla
        tay
        pla
        tax
        pla
        rti
}

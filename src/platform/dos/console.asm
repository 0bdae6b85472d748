; console.asm - the console and the beep of platform.h on DOS, in NASM:
; the cells of the active page in video memory, attribute 7, the cursor
; through the BIOS, the keys typed ahead, and the PC speaker timed by the
; system clock. Through the translator their far memory, ports and
; multiplies cost several times their work in bytes. Each is named as C++
; names it and takes its arguments in BX, CX, DI, DX (see dos.asm); each
; keeps SI and ES equal to DS, and may change AX, BP, BX, CX, DI and DX.
; Each is assembled where the program calls it (start.asm's calls()).

BIOS_DATA equ 0x40                      ; the BIOS data area's segment
BIOS_MODE equ 0x49                      ; byte: video mode
BIOS_COLUMNS equ 0x4a                   ; word: text columns
BIOS_PAGE_START equ 0x4e                ; word: offset of the active page
BIOS_PAGE equ 0x62                      ; byte: active page
BIOS_TICKS equ 0x6c                     ; word: low word of the ticks
BIOS_LAST_ROW equ 0x84                  ; byte: rows - 1, 0 if unknown

BLANK equ 0x0720                        ; a space in attribute 7

PIT_CONTROL equ 0x43
PIT_CLOCK equ 0x40                      ; channel 0, the system clock
PIT_SPEAKER equ 0x42                    ; channel 2, the speaker's tone
SPEAKER_PORT equ 0x61
TONE_DIVISOR equ 1492                   ; 1,193,182 / 1,492 = about 800 Hz

        section .text

%if calls(_ZN8platform11ConsoleOpenEPNS_6ScreenE)
; void ConsoleOpen(Screen* screen): the text screen's segment (B000h in
; the monochrome mode 7, else B800h), its active page, size and cursor.
; The Screen is rows, cols, row, col (words) and log (a byte), false.
_ZN8platform11ConsoleOpenEPNS_6ScreenE:
        mov     di, bx
        mov     ax, BIOS_DATA
        mov     es, ax
        mov     ax, 0xb800
        cmp     byte [es:BIOS_MODE], 7
        jne     .colour
        mov     ah, 0xb0
.colour:
        mov     [display_segment], ax
        mov     ax, [es:BIOS_PAGE_START]
        mov     [display_page], ax
        mov     ax, [es:BIOS_COLUMNS]
        or      ax, ax
        jnz     .columns
        mov     al, 80
.columns:
        mov     [display_cols], ax
        mov     [di+2], ax
        mov     al, [es:BIOS_LAST_ROW]
        mov     ah, 0
        or      al, al
        jnz     .rows
        mov     al, 24
.rows:  inc     ax
        mov     [display_rows], ax
        mov     [di], ax
        mov     bh, [es:BIOS_PAGE]
        mov     bl, 0
        push    ds
        pop     es
        mov     ax, 0x0300              ; the cursor of page BH, in DX
        xor     dx, dx
        push    si                      ; some video BIOSes change it
        push    di
        int     0x10
        pop     di
        pop     si
        mov     al, dh
        mov     ah, 0
        inc     ax
        mov     [di+4], ax
        mov     al, dl
        mov     ah, 0
        inc     ax
        mov     [di+6], ax
        mov     byte [di+8], 0
        ret

%endif

%if calls(_ZN8platform10ConsolePutEiih)
; void ConsolePut(row, col, unsigned char byte): the cell's offset in 16
; bits, as the BIOS's own counts may pass what a word holds once
; multiplied, and offsets in a segment wrap at 64 KiB.
_ZN8platform10ConsolePutEiih:
        mov     ax, bx
        dec     ax
        mul     word [display_cols]
        add     ax, cx
        dec     ax
        shl     ax, 1
        add     ax, [display_page]
        mov     bx, ax
        mov     es, [display_segment]
        mov     ax, di
        mov     ah, 7
        mov     [es:bx], ax
        push    ds
        pop     es
        ret
%endif

%if calls(_ZN8platform13ConsoleScrollEv)
; void ConsoleScroll(): each row moved up one, the last row blank. Where
; the screen would pass the end of the segment nothing moves.
_ZN8platform13ConsoleScrollEv:
        push    si
        mov     ax, [display_rows]
        dec     ax
        mul     word [display_cols]
        shl     ax, 1
        mov     cx, ax                  ; the bytes above the last row
        mov     di, [display_page]
        add     ax, di                  ; the last row
        jnc     .fits
        xor     cx, cx
.fits:  shr     cx, 1
        mov     si, [display_cols]
        shl     si, 1
        add     si, di
        mov     es, [display_segment]
        push    ds
        push    es
        pop     ds
        rep     movsw
        pop     ds
        mov     di, ax
        mov     cx, [display_cols]
        or      cx, cx
        jle     .done
        mov     ax, BLANK
        rep     stosw
.done:  push    ds
        pop     es
        pop     si
        ret
%endif

%if calls(_ZN8platform16ConsoleSetCursorEii)
; void ConsoleSetCursor(row, col) (int 10h, 02h, on the active page).
_ZN8platform16ConsoleSetCursorEii:
        dec     bx
        mov     dh, bl
        mov     dl, 0
        dec     cx
        or      dx, cx
        mov     ax, BIOS_DATA
        mov     es, ax
        mov     bh, [es:BIOS_PAGE]
        mov     bl, 0
        push    ds
        pop     es
        mov     ax, 0x0200
        push    si                      ; some video BIOSes change it
        int     0x10
        pop     si
        ret
%endif

%if calls(_ZN8platform16DiscardTypeAheadEv)
; void DiscardTypeAhead(): takes keys from the BIOS (int 16h, 00h) while
; one waits (01h).
_ZN8platform16DiscardTypeAheadEv:
        mov     ah, 0x01
        int     0x16
        jz      .end
        mov     ah, 0x00
        int     0x16
        jmp     _ZN8platform16DiscardTypeAheadEv
.end:   ret
%endif

%if calls(_ZN8platform4BeepEv)
; void Beep(): from the next tick, the tone for 4 ticks and a half; then
; silence for 4 more. ES is the BIOS data area meanwhile.
_ZN8platform4BeepEv:
        mov     ax, BIOS_DATA
        mov     es, ax
        mov     cx, 1
        call    wait_ticks
        mov     dx, PIT_CONTROL
        mov     al, 0xb6                ; channel 2, both bytes, square wave
        out     dx, al
        mov     dl, PIT_SPEAKER
        mov     al, TONE_DIVISOR & 0xff
        out     dx, al
        mov     al, TONE_DIVISOR >> 8
        out     dx, al
        mov     dl, SPEAKER_PORT
        in      al, dx
        or      al, 3
        out     dx, al
        mov     cx, 4
        call    wait_ticks
        call    wait_half_tick
        call    _ZN8platform9SoundIdleEv   ; dos.asm's
        mov     cx, 4
        call    wait_ticks
        push    ds
        pop     es
        ret

; Waits until the tick count (at ES:BIOS_TICKS) has changed CX times, CX
; above 0. Counting changes rather than comparing values keeps the wait
; true across the midnight wrap.
wait_ticks:
        mov     dx, [es:BIOS_TICKS]
.next:  mov     ax, [es:BIOS_TICKS]
        cmp     ax, dx
        je      .next
        mov     dx, ax
        dec     cx
        jnz     .next
        ret

; Waits half a tick after a tick: the BIOS runs the clock as a square wave,
; whose counter runs down twice per tick and reloads at the half. Should
; the next tick come first, the wait ends there.
wait_half_tick:
        mov     bx, [es:BIOS_TICKS]
        call    clock_counter
        mov     cx, ax
.next:  call    clock_counter
        cmp     ax, cx
        ja      .end
        cmp     [es:BIOS_TICKS], bx
        jne     .end
        mov     cx, ax
        jmp     .next
.end:   ret

; AX = the system clock's counter (channel 0) as it stands now, less 1:
; 0 to FFFFh for 1 to 65,536 (a count of 0 stands for 65,536).
clock_counter:
        mov     dx, PIT_CONTROL
        mov     al, 0x00                ; latch channel 0
        out     dx, al
        mov     dl, PIT_CLOCK
        in      al, dx
        mov     ah, al
        in      al, dx
        xchg    al, ah
        dec     ax
        ret
%endif


; The screen as ConsoleOpen found it.
        section .bss
        alignb  2
display_segment:                        ; video memory
        resw    1
display_page:                           ; offset of the active page in it
        resw    1
display_rows:
        resw    1
display_cols:
        resw    1

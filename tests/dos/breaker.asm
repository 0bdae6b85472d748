; breaker.asm - BREAKER.COM's user-tick handler (int 1Ch): counts the
; ticks down and, at 0, types a key ahead and presses Ctrl+Break once, as
; the keyboard would (int 1Bh). Touches nothing but its own counter.

        section .text
breaker_tick:
        cmp     word [cs:breaker_ticks], 0
        je      .chain
        dec     word [cs:breaker_ticks]
        jnz     .chain
        push    ax
        push    cx
        mov     ax, 0x0500              ; store the key "x" (scan code 2Dh)
        mov     cx, 0x2d78
        int     0x16
        pop     cx
        pop     ax
        int     0x1b
.chain: jmp     far [cs:breaker_old1c]

        section .data
        align   2
breaker_old1c:
        dw      0, 0
breaker_ticks:
        dw      0

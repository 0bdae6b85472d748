; runtime.asm - the routines the compiled code calls: clang's MSP430
; multiply and divide helpers and the memory moves, search and compare, for
; the 8086.
; There is no C library or compiler runtime to give them.
; Registers as the compiled code sees them (see tools/msp430to8086):
; R12..R15 = BX, CX, DI, DX, R10 = SI, and R4..R9, R11 named MSP_R4..
; MSP_R11; a 32-bit value is R12 (low) with R13 (high), a 64-bit one
; R12..R15 from the low word up. Each routine keeps SP, SI and R4..R9;
; AX, BP, BX, CX, DI, DX and R11 are free. Each is assembled where the
; program calls it (start.asm's calls()).

        section .text

%if calls(memset)
; void* memset(dest, byte, n)
memset:
        mov     ax, cx
        mov     cx, di
        mov     di, bx
        rep     stosb
        ret
%endif

%if calls(memcpy) || calls(memmove)
; void* memmove(dest, src, n): backwards, a byte at a time, where dest
; lies within the source; else forwards, a word at a time, which costs an
; 8086 what a byte does, and an odd last byte. It is memcpy too.
memcpy:
memmove:
        push    si
        mov     si, cx
        mov     cx, di
        mov     di, bx
        mov     ax, di
        sub     ax, si
        cmp     ax, cx
        jb      .down
        shr     cx, 1
        rep     movsw
        jnc     .end
        movsb
.end:   pop     si
        ret
.down:  add     si, cx
        dec     si
        add     di, cx
        dec     di
        std
        rep     movsb
        cld
        pop     si
        ret
%endif

%if calls(memchr)
; void* memchr(s, byte, n): the first of the n bytes at s that is byte, or 0.
memchr:
        mov     ax, cx
        mov     cx, di
        mov     di, bx
        xor     bx, bx
        jcxz    .done
        repne   scasb
        jne     .done
        lea     bx, [di-1]
.done:  ret
%endif

%if calls(memcmp)
; int memcmp(a, b, n): 0 when the n bytes at a and b are the same, else
; the first differing byte of a less that of b. Compared a word at a time,
; which costs an 8086 what a byte does; the word that differs, and an odd
; last byte, a byte at a time.
memcmp:
        push    si
        mov     si, bx
        mov     ax, di
        mov     di, cx
        xor     bx, bx
        mov     cx, ax
        shr     cx, 1                   ; ZF when there is no word
        repe    cmpsw
        je      .last
        sub     si, 2
        sub     di, 2
        mov     cx, 2
        jmp     .bytes
.last:  mov     cx, ax
        and     cx, 1
.bytes: jcxz    .done
        repe    cmpsb
        je      .done
        mov     bl, [si-1]
        sub     bl, [di-1]
        sbb     bh, bh
.done:  pop     si
        ret
%endif

%if calls(__mspabi_mpyi)
; R12 = R12 * R13, 16 bits.
__mspabi_mpyi:
        mov     ax, bx
        mul     cx
        mov     bx, ax
        ret
%endif

%if calls(__mspabi_mpyl)
; R12:R13 = R12:R13 * R14:R15, 32 bits: the low product and both cross
; products' low halves.
__mspabi_mpyl:
        mov     ax, bx
        mul     dx
        mov     bp, ax
        mov     ax, cx
        mul     di
        add     bp, ax
        mov     ax, bx
        mul     di
        add     dx, bp
        mov     bx, ax
        mov     cx, dx
        ret
%endif

%if calls(__mspabi_mpyll)
; R12..R15 = R8..R11 * R12..R15, 64 bits, by words: each partial product
; a[i] * b[j] with i + j < 4 is added in with its carry word.
__mspabi_mpyll:
        mov     [mpy_b], bx
        mov     [mpy_b+2], cx
        mov     [mpy_b+4], di
        mov     [mpy_b+6], dx
        mov     ax, MSP_R8
        mov     [mpy_a], ax
        mov     ax, MSP_R9
        mov     [mpy_a+2], ax
        mov     ax, MSP_R10
        mov     [mpy_a+4], ax
        mov     ax, MSP_R11
        mov     [mpy_a+6], ax
        push    si
        xor     ax, ax
        mov     [mpy_r], ax
        mov     [mpy_r+2], ax
        mov     [mpy_r+4], ax
        mov     [mpy_r+6], ax
        xor     si, si                  ; 2 i
.outer: xor     cx, cx                  ; the carry word
        xor     di, di                  ; 2 j
.inner: mov     ax, [mpy_a+si]
        mul     word [mpy_b+di]
        add     ax, cx
        adc     dx, 0
        mov     bx, si
        add     bx, di
        add     ax, [mpy_r+bx]
        adc     dx, 0
        mov     [mpy_r+bx], ax
        mov     cx, dx
        add     di, 2
        cmp     bx, 6
        jb      .inner
        add     si, 2
        cmp     si, 8
        jb      .outer
        pop     si
        mov     bx, [mpy_r]
        mov     cx, [mpy_r+2]
        mov     di, [mpy_r+4]
        mov     dx, [mpy_r+6]
        ret
        section .bss
        alignb  2
mpy_a:  resw    4
mpy_b:  resw    4
mpy_r:  resw    4
        section .text
%endif

%if calls(__mspabi_divu)
; R12 = R12 / R13 and R12 = R12 % R13, unsigned, 16 bits.
__mspabi_divu:
        mov     ax, bx
        xor     dx, dx
        div     cx
        mov     bx, ax
        ret
%endif

%if calls(__mspabi_remu)
__mspabi_remu:
        mov     ax, bx
        xor     dx, dx
        div     cx
        mov     bx, dx
        ret
%endif

%if calls(__mspabi_remul)
; R12:R13 = R12:R13 % R14:R15, unsigned; the quotient is the next routine.
__mspabi_remul:
        call    divide_unsigned_long
        mov     bx, ax
        mov     cx, bp
        ret
%endif

%if calls(__mspabi_divul) || calls(divide_unsigned_long)
; R12:R13 = R12:R13 / R14:R15, unsigned: CX:BX / DX:DI by shift and
; subtract, the quotient in CX:BX, the remainder in BP:AX. Division by zero
; gives all ones and the dividend.
__mspabi_divul:
divide_unsigned_long:
        push    si
        xor     ax, ax
        xor     bp, bp
        mov     si, 32
.next:  shl     bx, 1
        rcl     cx, 1
        rcl     ax, 1
        rcl     bp, 1
        jc      .take                   ; 33 bits: more than the divisor
        cmp     bp, dx
        jb      .keep
        ja      .take
        cmp     ax, di
        jb      .keep
.take:  sub     ax, di
        sbb     bp, dx
        inc     bx
.keep:  dec     si
        jnz     .next
        pop     si
        ret
%endif

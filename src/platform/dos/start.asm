; start.asm - process entry of a DOS .COM program built by TALMO's DOS
; toolchain, and the interrupt handlers, which touch nothing but their own
; flags. Written for NASM because the compiled code can be neither: the
; entry runs before the stack and the zeroed data that code takes for
; granted, and a handler must end in IRET with every register but its
; answer kept. DOS loads the image at offset 100h of one segment (CS = DS =
; ES = SS), with SP at the top of the memory it gave us. This file comes
; first in every program: its first byte is the entry.

; calls(name): whether the program calls the routine name of dos.asm,
; console.asm, files.asm or runtime.asm, which are assembled only where it
; does. The build says, for each, whether the program's code names it
; (COM_CALLS_name 1 or 0, of calls.py); where it says nothing (COM_CALLS
; not defined), as in the translator's own tests, every routine is kept.
%ifdef COM_CALLS
%define calls(name) COM_CALLS_ %+ name
%else
%define calls(name) 1
%endif

; The stack below the top of the segment, and the least text space a run
; needs: room for one text value of the longest length. The build fails
; when code, data, stack and this much text space do not fit one segment.
com_stack_size equ 0x1800
com_text_min equ 0x8000
com_memory_needed equ com_bss_end + com_stack_size + com_text_min

; The program segment prefix, at the start of our segment.
com_psp equ 0

        section .text
com_start:
        cld
        ; Not even the smallest stack and text space fit: status 7, before
        ; anything is stored.
        mov     ax, sp
        and     ax, 0xfffe
        cmp     ax, com_memory_needed
        jae     .fits
        mov     ax, 0x4c07
        int     0x21
.fits:  mov     sp, ax
        ; .bss starts and ends on a word (the translator aligns both).
        mov     di, com_bss_start
        mov     cx, com_bss_end
        sub     cx, di
        shr     cx, 1
        xor     ax, ax
        rep     stosw
        mov     [com_stack_top], sp
        call    ComMain
        ; ComMain never returns.
        hlt

; int 1Bh (Ctrl+Break from the BIOS) and int 23h (Ctrl+C seen by DOS):
; only note the break; the program acts on it at its next safe point.
com_break_handler:
        mov     byte [cs:com_break_flag], 1
        iret

; int 24h (critical error): never prompt. Note the failure code for the
; call that met it, then answer "fail" (or "ignore" where DOS has no
; "fail"; the call fails all the same).
com_critical_handler:
        push    di
        and     di, 0x0f
        or      di, 0x100
        mov     [cs:com_hard_failure], di
        pop     di
        mov     al, [cs:com_critical_answer]
        iret

        section .data
com_critical_answer:
        db      3

        section .bss
com_break_flag:
        resb    1
        alignb  2
com_hard_failure:
        resw    1
com_stack_top:
        resw    1

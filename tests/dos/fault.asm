; fault.asm - FAULT.COM's int 21h handler: lets calls through until the
; chosen one, makes that one fail as a failing drive would, then lets every
; later call through. Touches nothing but its own counters.

        section .text
fault_int21:
        cmp     [cs:fault_function], ah
        jne     .chain
        cmp     word [cs:fault_skip], 0
        je      .fail
        dec     word [cs:fault_skip]
.chain: jmp     far [cs:fault_old21]
.fail:  dec     word [cs:fault_skip]    ; 0 -> FFFFh: no further fault
        cmp     byte [cs:fault_returned], 0
        je      .ask
        mov     ax, [cs:fault_code]
        jmp     .carry
.ask:   push    ax
        push    di
        mov     di, [cs:fault_code]
        mov     ax, 0x3802              ; fail, retry, ignore allowed; C:
        int     0x24
        pop     di
        mov     [cs:fault_answer], al
        pop     ax
        ; Act on the answer as DOS does: ignore goes on with the call,
        ; retry asks again, abort ends the program (status 254 here).
        cmp     byte [cs:fault_answer], 0
        je      .chain
        cmp     byte [cs:fault_answer], 1
        je      .ask
        cmp     byte [cs:fault_answer], 3
        je      .failed
        mov     ax, 0x4cfe
        jmp     .chain
.failed:
        mov     ax, 0x53                ; failed through int 24h
.carry: push    bp
        mov     bp, sp
        or      word [bp+6], 1          ; carry in the flags iret restores
        pop     bp
        iret

        section .data
        align   2
fault_old21:    dw      0, 0
fault_skip:     dw      0
fault_code:     dw      0
fault_function: db      0
fault_answer:   db      0
fault_returned: db      0

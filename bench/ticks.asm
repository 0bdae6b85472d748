; ticks.asm - TICKS.COM, for bench/run: writes the BIOS clock's count of
; ticks since midnight (0040:006C, 18.2 a second) to standard output as
; eight hex digits and CR LF. 8086 code.
        cpu 8086
        org 100h
        mov ax, 40h
        mov es, ax
        cli                     ; the clock interrupt writes both words
        mov bx, [es:6Ch]
        mov ax, [es:6Eh]
        sti
        mov di, digits
        call hex4
        mov ax, bx
        call hex4
        mov ah, 40h             ; write to handle 1
        mov bx, 1
        mov cx, 10
        mov dx, digits
        int 21h
        mov ax, 4C00h
        int 21h

; Stores ax as four hex digits at di and advances di.
hex4:   mov si, 4
.next:  mov cl, 4
        rol ax, cl
        mov dl, al
        and dl, 0Fh
        add dl, '0'
        cmp dl, '9'
        jbe .put
        add dl, 'A' - '9' - 1
.put:   mov [di], dl
        inc di
        dec si
        jnz .next
        ret

digits: db "00000000", 13, 10

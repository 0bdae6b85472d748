; limit.asm - the least a run of TALMO.COM can do, for bench/run to count
; TALMO.COM against on the 8086: open DOBBS.BAT, read 128 bytes of it and
; close it; create WC\DOWC2.BAT, write each line of the launch batch and
; its CR LF, two writes a line as TALMO makes them, and close it. Assembled
; with -DREAD_BACK it then also opens the batch again, reads it back in one
; read of one byte more than it wrote, compares, and closes it. Ends with 0,
; or 1 when a call failed or the batch read back differs. 8086 code.
;
; The lines come from batch.inc, which bench/run writes from the batch that
; TALMO.COM wrote: for each line "dw length" and "db bytes", then "dw 0",
; and batch_size, the bytes of the whole batch.
        cpu 8086
        org 100h
        mov dx, drop            ; open DOBBS.BAT for reading
        mov ax, 3D00h
        int 21h
        jc fail
        mov bx, ax
        mov dx, buffer          ; read 128 bytes
        mov cx, 128
        mov ah, 3Fh
        int 21h
        jc fail
        mov ah, 3Eh             ; close
        int 21h
        jc fail
        mov dx, batch           ; create the launch batch
        xor cx, cx
        mov ah, 3Ch
        int 21h
        jc fail
        mov bx, ax
        mov si, lines
.line:  lodsw                   ; each line, then CR LF
        mov cx, ax
        jcxz .written
        mov dx, si
        add si, cx
        mov ah, 40h
        int 21h
        jc fail
        mov dx, line_end
        mov cx, 2
        mov ah, 40h
        int 21h
        jc fail
        jmp .line
.written:
        mov ah, 3Eh             ; close
        int 21h
        jc fail
%ifdef READ_BACK
        mov dx, batch           ; open it again and read it back
        mov ax, 3D00h
        int 21h
        jc fail
        mov bx, ax
        mov dx, buffer
        mov cx, batch_size + 1
        mov ah, 3Fh
        int 21h
        jc fail
        cmp ax, batch_size
        jne fail
        mov ah, 3Eh
        int 21h
        jc fail
        mov si, lines           ; compare each line and its CR LF
        mov di, buffer
.same:  lodsw
        mov cx, ax
        jcxz done
        repe cmpsb
        jne fail
        mov ax, [di]
        cmp ax, 0A0Dh
        jne fail
        inc di
        inc di
        jmp .same
%endif
done:   mov ax, 4C00h
        int 21h
fail:   mov ax, 4C01h
        int 21h

drop:   db "DOBBS.BAT", 0
batch:  db "WC\DOWC2.BAT", 0
line_end:
        db 13, 10
lines:
%include "batch.inc"
buffer:

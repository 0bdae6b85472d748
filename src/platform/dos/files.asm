; files.asm - the file functions of platform.h on DOS (Open to Close), in
; NASM: through the translator each cost several times its work, most of
; it in saving and moving registers around the call to DOS. Each is named
; as C++ names it; each takes its arguments in BX, CX, DI, DX and gives its
; Status in BX (see dos.asm); each keeps SI and ES equal to DS, and may
; change AX, BP, CX, DI and DX. Each is assembled where the program calls
; it (start.asm's calls()).
;
; What the layer knows of a handle (com_known), so that it asks DOS only
; what it does not know: whether the handle is a disk file, asked once; and
; for a disk file, where it stands, while that is below 64 KiB, and whether
; that is the file's end. A read from a disk file that gives less than it
; asked for has reached the end; nothing else in a run moves a file's end.
; A failed call forgets where the handle stands.

KNOWN_DISK equ 1
KNOWN_PLACED equ 2                      ; the position is where it stands
KNOWN_AT_END equ 4                      ; it stands at the file's end
KNOWN_HANDLES equ 20                    ; the handles DOS gives a process

DEVICE_IS equ 0x80                      ; device information: a device
DEVICE_NOT_AT_END equ 0x40              ; for a device: input not at its end
DEVICE_RAW equ 0x20                     ; for a device: no translation

        section .text

%if calls(FileCall)
; FileCall(ax, bx, cx, dx): int 21h file service ax with BX, CX and DX
; (DS:DX where the service takes a pointer). BX is the Status: kDone (-1);
; a hardware failure met during the call, even one that DOS reports done;
; or DOS's failure: from DOS 3 on its extended error (5900h, which may
; change every register but SS and SP: SI, DS and ES are kept here), at
; most 0FFh; before, the code DOS returned, where one above 18, which DOS 2
; does not name, is a sharing violation (32). CX is what DOS left in AX,
; DX what it left there. DOS may change SI; BP is not kept.
FileCall:
        mov     ax, bx
        mov     bx, cx
        mov     cx, di
        push    si
        mov     word [com_hard_failure], 0
        int     0x21
        mov     cx, ax
        mov     bx, [com_hard_failure]
        jc      .failed
        or      bx, bx
        jnz     .end
        dec     bx                      ; kDone
.end:   pop     si
        ret
.failed:
        or      bx, bx
        jnz     .end
        cmp     byte [com_dos_major], 3
        jae     .extended
        mov     bl, al
        cmp     bl, 18
        jbe     .end
        mov     bl, 32
        jmp     .end
.extended:
        push    ds
        push    es
        mov     ax, 0x5900
        int     0x21                    ; BX is 0
        pop     es
        pop     ds
        mov     bx, 0xff
        or      ah, ah
        jnz     .end
        mov     bl, al
        jmp     .end
%endif

%if calls(known_of)
; BP = the Known of handle BX: a flags byte, and the position at +2. Past
; the 20 handles, the last entry, which keeps nothing.
known_of:
        mov     bp, com_known + KNOWN_HANDLES * 4
        cmp     bx, KNOWN_HANDLES
        jae     .past
        mov     bp, bx
        shl     bp, 1
        shl     bp, 1
        add     bp, com_known
        ret
.past:  mov     byte [bp], 0
        ret

        section .bss
        alignb  2
com_known:
        resw    (KNOWN_HANDLES + 1) * 2
        section .text
%endif

%if calls(handle_info)
; What is known of handle BX: BP = its Known (known_of), AX = its device
; information word (int 21h, 4400h), CX = the handle, BX = the Status,
; with ZF set where it is kDone; DX and DI are kept. A disk file's word is
; asked once, and is then 0 here. A device's is asked each time: it tells
; the end of the device's input.
handle_info:
        mov     cx, bx
        call    known_of
        xor     ax, ax
        mov     bx, -1
        test    byte [bp], KNOWN_DISK
        jnz     .end
        push    bp
        push    cx
        push    dx
        push    di
        mov     bx, 0x4400
        call    FileCall
        mov     ax, dx
        pop     di
        pop     dx
        pop     cx
        pop     bp
        cmp     bx, -1
        jne     .end
        test    al, DEVICE_IS
        jnz     .end
        or      byte [bp], KNOWN_DISK
.end:   cmp     bx, -1
        ret
%endif

%if calls(open_name)
; Status open_name(ax, name, len, Handle* handle): opens or creates (with
; no attribute) through service ax, the name made a DOS string with a-z
; upper-cased, as DOS itself names files. A name past the 255 bytes of the
; interface, which the core never passes, is refused as DOS refuses a path
; too long (kPathNotFound): cut, it would name another file. The new handle
; stands at 0.
open_name:
        cmp     di, 256
        jb      .fits
        mov     bx, 3
        ret
.fits:  push    dx
        push    bx
        sub     sp, 256
        mov     bx, sp
        call    UpperName
        mov     dx, sp
        mov     bp, sp
        mov     bx, [bp+256]
        xor     cx, cx
        xor     di, di
        call    FileCall
        add     sp, 258
        pop     di
        cmp     bx, -1
        jne     .end
        mov     [di], cx
        mov     bx, cx
        call    known_of
        mov     byte [bp], KNOWN_PLACED
        mov     word [bp+2], 0
        mov     bx, -1
.end:   ret
%endif

%if calls(_ZN8platform4OpenEPKcjNS_6AccessEPi)
; Status Open(name, len, Access access, Handle* handle): from DOS 3 on a
; file is opened for writing in the deny-write sharing mode, which SHARE
; holds every other open for writing off with a sharing violation; DOS 2
; has no sharing modes.
_ZN8platform4OpenEPKcjNS_6AccessEPi:
        mov     ax, 0x3d00
        or      di, di                  ; Access::kRead
        jz      .mode
        mov     al, 0x21
        cmp     byte [com_dos_major], 3
        jae     .mode
        mov     al, 0x01
.mode:  mov     di, cx
        mov     cx, bx
        mov     bx, ax
        jmp     open_name
%endif

%if calls(_ZN8platform6CreateEPKcjPi)
; Status Create(name, len, Handle* handle): creating opens in the
; compatibility mode, which keeps no other run out: from DOS 3 on the new
; file is opened again as Open opens it.
_ZN8platform6CreateEPKcjPi:
        push    bx
        push    cx
        push    di
        mov     dx, di
        mov     di, cx
        mov     cx, bx
        mov     bx, 0x3c00
        call    open_name
        pop     dx
        pop     cx
        pop     ax
        cmp     bx, -1
        jne     .end
        cmp     byte [com_dos_major], 3
        jb      .end
        push    ax
        push    cx
        push    dx
        mov     bp, dx
        mov     bx, [bp]
        call    _ZN8platform5CloseEi
        pop     dx
        pop     cx
        pop     bx
        mov     di, 1                   ; Access::kWrite
        jmp     _ZN8platform4OpenEPKcjNS_6AccessEPi
.end:   ret
%endif

%if calls(_ZN8platform12IsCharDeviceEiPb)
; Status IsCharDevice(handle, bool* is_device).
_ZN8platform12IsCharDeviceEiPb:
        push    cx
        call    handle_info
        pop     di
        and     al, DEVICE_IS
        rol     al, 1                   ; 80h -> 1
        mov     [di], al
        ret
%endif

%if calls(_ZN8platform11SetRawInputEi)
; Status SetRawInput(handle) (int 21h, 4401h).
_ZN8platform11SetRawInputEi:
        call    handle_info
        jne     .end
        mov     dl, al
        mov     dh, 0
        or      dl, DEVICE_RAW
        mov     bx, 0x4401
        xor     di, di
        jmp     FileCall
.end:   ret
%endif

%if calls(_ZN8platform4SeekEim)
; Status Seek(handle, unsigned long offset): CX the low word, DI the high
; one. A disk file that stands at offset already is not moved again.
_ZN8platform4SeekEim:
        mov     dx, cx
        call    handle_info
        jne     .end
        test    al, DEVICE_IS
        jnz     .end
        test    byte [bp], KNOWN_PLACED
        jz      .move
        or      di, di
        jnz     .move
        cmp     [bp+2], dx
        je      .end
.move:  push    bp
        push    dx
        push    di
        mov     bx, 0x4200
        call    FileCall
        pop     di
        pop     dx
        pop     bp
        cmp     bx, -1
        jne     .failed
        mov     [bp+2], dx
        mov     byte [bp], KNOWN_DISK | KNOWN_PLACED
        or      di, di
        jz      .end
        mov     byte [bp], KNOWN_DISK   ; past 64 KiB: where is not kept
.end:   ret
.failed:
        and     byte [bp], KNOWN_DISK
        ret
%endif

%if calls(_ZN8platform4ReadEiPcjPj)
; Status Read(handle, buf, n, unsigned* got): a device tells the end of its
; input through its device information; a disk file known to stand at its
; end gives nothing without asking.
_ZN8platform4ReadEiPcjPj:
        mov     bp, dx
        mov     word [bp], 0
        push    dx
        mov     dx, cx
        call    handle_info
        jne     .end
        test    al, DEVICE_IS
        jz      .file
        test    al, DEVICE_NOT_AT_END
        jz      .end
.file:  test    byte [bp], KNOWN_AT_END
        jnz     .end
        push    di
        push    bp
        mov     bx, 0x3f00
        call    FileCall
        pop     bp
        pop     di
        cmp     bx, -1
        jne     .failed
        pop     bx
        mov     [bx], cx
        add     [bp+2], cx
        jnc     .placed
        and     byte [bp], KNOWN_DISK   ; past 64 KiB: where is not kept
.placed:
        cmp     cx, di
        jae     .done
        test    byte [bp], KNOWN_DISK
        jz      .done
        or      byte [bp], KNOWN_AT_END
.done:  mov     bx, -1
        ret
.failed:
        and     byte [bp], KNOWN_DISK
.end:   pop     ax
        ret
%endif

%if calls(_ZN8platform5WriteEiPKcjPj)
; Status Write(handle, buf, n, unsigned* put): a write forgets where the
; handle stands; written at the end, the file's end moves with it.
_ZN8platform5WriteEiPKcjPj:
        push    dx
        call    known_of
        and     byte [bp], KNOWN_DISK | KNOWN_AT_END
        push    bp
        mov     dx, cx
        mov     cx, bx
        mov     bx, 0x4000
        call    FileCall
        pop     bp
        pop     di
        cmp     bx, -1
        je      .put
        and     byte [bp], KNOWN_DISK
        xor     cx, cx
.put:   mov     [di], cx
        ret
%endif

%if calls(_ZN8platform8TruncateEi)
; Status Truncate(handle): a write of no bytes (int 21h, 40h) cuts the file
; where it stands; a disk file that stands at its end is already cut there.
_ZN8platform8TruncateEi:
        call    handle_info
        jne     .end
        test    al, DEVICE_IS
        jnz     .end
        test    byte [bp], KNOWN_AT_END
        jnz     .end
        push    bp
        mov     bx, 0x4000
        xor     di, di
        xor     dx, dx
        call    FileCall
        pop     bp
        cmp     bx, -1
        jne     .failed
        or      byte [bp], KNOWN_AT_END
.end:   ret
.failed:
        and     byte [bp], KNOWN_DISK
        ret
%endif

%if calls(_ZN8platform5CloseEi)
; Status Close(handle) (int 21h, 3Eh): the handle is gone even when this
; fails.
_ZN8platform5CloseEi:
        call    known_of
        mov     byte [bp], 0
        mov     cx, bx
        mov     bx, 0x3e00
        jmp     FileCall
%endif

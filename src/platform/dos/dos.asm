; dos.asm - the DOS layer's machine-level routines, declared in dos.h: DOS
; and BIOS calls, far memory and I/O ports, which the compiled code has no
; instructions for (an interrupt, a segment register, IN and OUT) and
; reaches only through these; and the start and end of a run, dos::Start
; with platform.h's CommandTail, SoundIdle and Exit, which cost the
; translated C++ several times as much. Each takes its arguments in BX, CX, DI, DX
; and gives its result in BX, as the compiled code calls them (see
; tools/msp430to8086); each keeps SI (a register the compiled code expects
; kept) and ES equal to DS. Each is assembled where the program calls it
; (start.asm's calls()).

        section .text

%if calls(_ZN3dos5StartEv) || calls(_ZN8platform4ExitEi)
; void dos::Start(): reads the DOS version (int 21h, 30h) and installs the
; break and critical-error handlers (25h), whose vectors platform::Exit
; puts back where DOS does not (int 1Bh's, read first, 35h). "Fail" came
; with DOS 3.1; before it, the critical-error handler answers "ignore" and
; the call still fails.
_ZN3dos5StartEv:
        mov     ax, 0x3000
        int     0x21
        mov     [com_dos_major], al
        xchg    al, ah                  ; major.minor
        cmp     ax, 0x030a
        jae     .fail
        mov     byte [com_critical_answer], 0
.fail:  mov     ax, 0x351b
        int     0x21
        mov     [saved_break], bx
        mov     [saved_break+2], es
        push    ds
        pop     es
        mov     dx, com_break_handler
        mov     ax, 0x251b
        int     0x21
        mov     ax, 0x2523
        int     0x21
        mov     dx, com_critical_handler
        mov     ax, 0x2524
        int     0x21
        ret

; void platform::Exit(status): DOS restores int 23h and 24h from the
; program segment prefix at exit; int 1Bh belongs to the BIOS and is put
; back here. Then the end, with the status (int 21h, 4Ch).
_ZN8platform4ExitEi:
        push    bx
        call    _ZN8platform9SoundIdleEv
        mov     dx, [saved_break]
        push    ds
        push    word [saved_break+2]
        pop     ds
        mov     ax, 0x251b
        int     0x21
        pop     ds
        pop     ax
        mov     ah, 0x4c
        int     0x21

        section .bss
        alignb  2
saved_break:                            ; int 1Bh as the BIOS had it
        resw    2
        section .text
%endif

%if calls(_ZN8platform9SoundIdleEv)
; void platform::SoundIdle(): the speaker silent. Beep (console.asm's)
; plays its tone to the end before it returns, so nothing is left
; sounding; this makes sure.
_ZN8platform9SoundIdleEv:
        mov     dx, 0x61                ; the speaker's port
        in      al, dx
        and     al, 0xfc
        out     dx, al
        ret
%endif

%if calls(_ZN8platform11CommandTailEPcm)
; unsigned long platform::CommandTail(char* buf, unsigned long cap), cap
; in CX (low) and DI (high): the tail, from 81h of the program segment
; prefix, ends at its CR or after the length DOS gives (80h), at most 127.
_ZN8platform11CommandTailEPcm:
        push    si
        push    bx
        mov     bp, cx
        mov     dx, di
        mov     cl, [com_psp + 0x80]
        mov     ch, 0
        cmp     cl, 127
        jbe     .most
        mov     cl, 127
.most:  mov     bx, cx
        jcxz    .length
        mov     di, com_psp + 0x81
        mov     al, 13
        repne   scasb
        jne     .length
        lea     bx, [di - (com_psp + 0x82)]
.length:
        mov     cx, bx                  ; as much of it as cap takes
        or      dx, dx
        jnz     .copy
        cmp     bp, cx
        jae     .copy
        mov     cx, bp
.copy:  pop     di
        mov     si, com_psp + 0x81
        rep     movsb
        xor     cx, cx
        pop     si
        ret
%endif

%if calls(Int21)
; bool Int21(Regs* r): int 21h with the registers of *r, which gets AX and
; DX back, the two that DOS's file services return; true when DOS reports a
; failure (carry set). DOS may change SI.
Int21:
        push    si
        push    bx
        mov     ax, [bx]
        mov     cx, [bx+4]
        mov     dx, [bx+6]
        mov     bx, [bx+2]
        int     0x21
        pop     bp
        mov     [bp], ax
        mov     [bp+6], dx
        sbb     bx, bx
        neg     bx
        pop     si
        ret
%endif

%if calls(UpperName)
; void UpperName(path, name, len): the len bytes of name copied to path with
; a-z upper-cased, and a 0 after them.
UpperName:
        push    si
        mov     si, cx
        mov     cx, di
        mov     di, bx
        jcxz    .end
.next:  lodsb
        cmp     al, 'a'
        jb      .put
        cmp     al, 'z'
        ja      .put
        sub     al, 'a' - 'A'
.put:   stosb
        dec     cx
        jnz     .next
.end:   mov     byte [di], 0
        pop     si
        ret
%endif

%if calls(Int10)
; unsigned Int10(ax, bx, dx): BIOS video service ax with bx and dx; gives
; dx back. Some video BIOSes change registers they do not return.
Int10:
        push    si
        mov     ax, bx
        mov     bx, cx
        mov     dx, di
        int     0x10
        mov     bx, dx
        pop     si
        ret
%endif

%if calls(PeekByte)
; unsigned char PeekByte(seg, off) and unsigned PeekWord(seg, off).
PeekByte:
        mov     es, bx
        mov     di, cx
        mov     bl, [es:di]
        mov     bh, 0
        push    ds
        pop     es
        ret
%endif

%if calls(PeekWord)
PeekWord:
        mov     es, bx
        mov     di, cx
        mov     bx, [es:di]
        push    ds
        pop     es
        ret
%endif

%if calls(PokeWord)
; void PokeWord(seg, off, v).
PokeWord:
        mov     es, bx
        mov     bx, cx
        mov     [es:bx], di
        push    ds
        pop     es
        ret
%endif

%if calls(InPort)
; unsigned char InPort(port) and void OutPort(port, v).
InPort:
        mov     dx, bx
        in      al, dx
        mov     bl, al
        mov     bh, 0
        ret
%endif

%if calls(OutPort)
OutPort:
        mov     dx, bx
        mov     ax, cx
        out     dx, al
        ret
%endif

%if calls(GetVector)
; void GetVector(n, unsigned* offset, unsigned* segment) (int 21h, 35h).
GetVector:
        push    cx
        mov     al, bl
        mov     ah, 0x35
        int     0x21
        pop     bp
        mov     [bp], bx
        mov     [di], es
        push    ds
        pop     es
        ret
%endif

%if calls(SetVector) || calls(SetFarVector)
; void SetVector(n, handler) points vector n into our segment, and
; SetFarVector(n, offset, segment) anywhere (int 21h, 25h).
SetVector:
        mov     di, ds
SetFarVector:
        mov     al, bl
        mov     ah, 0x25
        mov     dx, cx
        push    ds
        mov     ds, di
        int     0x21
        pop     ds
        ret
%endif

%if calls(Terminate)
; void Terminate(status) (int 21h, 4Ch).
Terminate:
        mov     al, bl
        mov     ah, 0x4c
        int     0x21
%endif

%if calls(StayResident)
; void StayResident(bytes): ends the process but keeps the first bytes of
; its segment, prefix included (int 21h, 31h), in paragraphs.
StayResident:
        mov     dx, bx
        add     dx, 15
        rcr     dx, 1
        mov     cl, 3
        shr     dx, cl
        mov     ax, 0x3100
        int     0x21
%endif

%if calls(DosVersion)
; unsigned DosVersion(): the major DOS version in the low byte, the minor in
; the high one (int 21h, 30h).
DosVersion:
        mov     ax, 0x3000
        int     0x21
        mov     bx, ax
        ret
%endif

%if calls(KeyWaiting)
; bool KeyWaiting(): whether the BIOS holds a key (int 16h, 01h); and
; void ReadKey(), which takes it (int 16h, 00h).
KeyWaiting:
        mov     ah, 0x01
        int     0x16
        mov     bx, 0
        jz      .none
        inc     bx
.none:  ret
%endif

%if calls(ReadKey)
ReadKey:
        mov     ah, 0x00
        int     0x16
        ret
%endif

%if calls(TakeBreak)
; bool TakeBreak(): the break flag of the handlers, cleared in the same
; instruction that reads it.
TakeBreak:
        xor     bx, bx
        xchg    bl, [com_break_flag]
        ret
%endif

        section .bss
com_dos_major:
        resb    1

// start.cc - process entry of a DOS .COM program built by TALMO's DOS
// toolchain, and the interrupt handlers, which must be plain 16-bit code.
// DOS loads the image at offset 100h of one segment (CS = DS = ES = SS),
// with SP at the top of the memory it gave us. The compiler assembles in
// its own 16-bit mode (.code16gcc); this block switches to .code16 and back.

asm(R"(
        .code16
        .pushsection .text.start, "ax", @progbits
        .globl  _start
_start:
        cld
        # Zero .bss first: nothing has been stored there yet.
        movw    $com_bss_start, %di
        movw    $com_bss_end, %cx
        subw    %di, %cx
        xorw    %ax, %ax
        rep     stosb
        # The compiled code addresses its stack through ESP: clear its top.
        movw    %sp, %ax
        andw    $0xfffc, %ax
        movzwl  %ax, %esp
        movw    %ax, com_stack_top
        # Not even the smallest stack and text space fit: status 7.
        cmpw    $com_memory_needed, %ax
        jae     1f
        movw    $0x4c07, %ax
        int     $0x21
1:      movw    $com_init_start, %si
2:      cmpw    $com_init_end, %si
        jae     3f
        calll   *(%si)
        addw    $4, %si
        jmp     2b
3:      calll   ComMain
        # ComMain never returns.
        hlt

        # int 1Bh (Ctrl+Break from the BIOS) and int 23h (Ctrl+C seen by
        # DOS): only note the break; the program acts on it at its next
        # safe point.
        .globl  com_break_handler
com_break_handler:
        movb    $1, %cs:com_break_flag
        iretw

        # int 24h (critical error): never prompt. Note the failure code for
        # the call that met it, then answer "fail" (or "ignore" where DOS
        # has no "fail"; the call fails all the same).
        .globl  com_critical_handler
com_critical_handler:
        pushw   %di
        andw    $0x0f, %di
        orw     $0x100, %di
        movw    %di, %cs:com_hard_failure
        popw    %di
        movb    %cs:com_critical_answer, %al
        iretw
        .popsection

        .pushsection .data.com_critical_answer, "aw", @progbits
        .globl  com_critical_answer
com_critical_answer:
        .byte   3
        .popsection

        .pushsection .bss.com_state, "aw", @nobits
        .globl  com_break_flag, com_hard_failure, com_stack_top
com_break_flag:
        .byte   0
        .balign 2
com_hard_failure:
        .word   0
com_stack_top:
        .word   0
        .popsection
        .code16gcc
)");

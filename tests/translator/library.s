; library.s - RunCases for the runtime's routines: one call a record of
; the area, as clang's code makes them, each result stored back into its
; record (the layout is library.py's). Every call also sets R4-R10 first
; and records in the check word which of them the routine did not keep.
	.text
	.globl	RunCases
	.p2align	1
RunCases:
	push	r10
	push	r9
	push	r8
	push	r7
	push	r6
	push	r5
	push	r4
	mov	#tarea, &trecord
.Lnext:
	mov	#tarea, r13
	add	&tlength, r13
	mov	&trecord, r12
	cmp	r13, r12
	jhs	.Ldone
	call	#RunRecord
	add	#64, &trecord
	jmp	.Lnext
.Ldone:
	pop	r4
	pop	r5
	pop	r6
	pop	r7
	pop	r8
	pop	r9
	pop	r10
	ret

; RunRecord(R12: the record): runs the routine its first word names.
	.p2align	1
RunRecord:
	push	r12
	mov	@r12, r13
	cmp	#1, r13
	jeq	.Lmpyi
	cmp	#2, r13
	jeq	.Lmpyl
	cmp	#3, r13
	jeq	.Lmpyll
	cmp	#4, r13
	jeq	.Ldivul
	cmp	#5, r13
	jeq	.Lremul
	cmp	#6, r13
	jeq	.Lmemset
	cmp	#7, r13
	jeq	.Lmemcpy
	cmp	#8, r13
	jeq	.Lmemmove
	pop	r12
	mov	#0xdead, 26(r12)
	ret
.Lmpyi:
	call	#Keep
	mov	2(r12), r13
	mov	10(r12), r12
	call	#__mspabi_mpyi
	jmp	.Lstore
.Lmpyl:
	call	#Keep
	mov	2(r12), r14
	mov	4(r12), r15
	mov	12(r12), r13
	mov	10(r12), r12
	call	#__mspabi_mpyl
	jmp	.Lstore
.Ldivul:
	call	#Keep
	mov	10(r12), r14
	mov	12(r12), r15
	mov	4(r12), r13
	mov	2(r12), r12
	call	#__mspabi_divul
	jmp	.Lstore
.Lremul:
	call	#Keep
	mov	10(r12), r14
	mov	12(r12), r15
	mov	4(r12), r13
	mov	2(r12), r12
	call	#__mspabi_remul
	jmp	.Lstore
.Lmpyll:
	; The first operand in R8-R11, the second in R12-R15.
	call	#Keep
	mov	2(r12), r8
	mov	4(r12), r9
	mov	6(r12), r10
	mov	8(r12), r11
	mov	12(r12), r13
	mov	14(r12), r14
	mov	16(r12), r15
	mov	10(r12), r12
	call	#__mspabi_mpyll
	jmp	.Lstore
.Lmemset:
	call	#Keep
	mov	6(r12), r14
	mov	8(r12), r13
	mov	2(r12), r15
	add	#32, r12
	add	r15, r12
	call	#memset
	jmp	.Lmoved
.Lmemcpy:
	call	#Keep
	mov	6(r12), r14
	mov	4(r12), r13
	add	r12, r13
	add	#32, r13
	mov	2(r12), r15
	add	#32, r12
	add	r15, r12
	call	#memcpy
	jmp	.Lmoved
.Lmemmove:
	call	#Keep
	mov	6(r12), r14
	mov	4(r12), r13
	add	r12, r13
	add	#32, r13
	mov	2(r12), r15
	add	#32, r12
	add	r15, r12
	call	#memmove
.Lmoved:
	; The pointer returned, as an offset in the record's buffer.
	mov	0(r1), r13
	sub	r13, r12
	sub	#32, r12
	clr	r13
	clr	r14
	clr	r15
.Lstore:
	pop	r11
	mov	r12, 18(r11)
	mov	r13, 20(r11)
	mov	r14, 22(r11)
	mov	r15, 24(r11)
	; The registers the routine must keep: R4-R7 as Keep set them, R8-R10
	; as Keep set them, or as the operand of mpyll.
	clr	r12
	cmp	#0x4d41, r4
	jeq	.Lr5
	bis	#1, r12
.Lr5:
	cmp	#0x5e52, r5
	jeq	.Lr6
	bis	#2, r12
.Lr6:
	cmp	#0x6f63, r6
	jeq	.Lr7
	bis	#4, r12
.Lr7:
	cmp	#0x7074, r7
	jeq	.Lr8
	bis	#8, r12
.Lr8:
	mov	#0x8185, r13
	mov	#0x9296, r14
	mov	#0xa3a7, r15
	cmp	#3, 0(r11)
	jne	.Lcheck
	mov	2(r11), r13
	mov	4(r11), r14
	mov	6(r11), r15
.Lcheck:
	cmp	r13, r8
	jeq	.Lr9
	bis	#16, r12
.Lr9:
	cmp	r14, r9
	jeq	.Lr10
	bis	#32, r12
.Lr10:
	cmp	r15, r10
	jeq	.Lkept
	bis	#64, r12
.Lkept:
	mov	r12, 26(r11)
	ret

; Keep: R4-R10 set to values of their own before a call; R12 kept.
	.p2align	1
Keep:
	mov	#0x4d41, r4
	mov	#0x5e52, r5
	mov	#0x6f63, r6
	mov	#0x7074, r7
	mov	#0x8185, r8
	mov	#0x9296, r9
	mov	#0xa3a7, r10
	ret

	.data
	.p2align	1
trecord:
	.short	0
	.globl	tsize
tsize:
	.short	8192
	.globl	tlength
tlength:
	.short	0
	.globl	tout
tout:
	.asciz	"LIBRA0.OUT"
	.globl	tin
tin:
	.asciz	"LIBRA0.IN"
	.bss
	.globl	tarea
	.p2align	1
tarea:
	.zero	8192

/* com.ld - lays out a DOS .COM image: one 64 KiB segment, code from 100h
   (after the program segment prefix), then data, then .bss, the text
   space and the stack at the top. The link fails when it cannot fit. The
   link gives an ELF file; objcopy -O binary takes the image out of it. */

OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The stack below the top of the segment, and the least text space a run
   needs: room for one text value of the longest length. */
com_stack_size = 0x1800;
com_text_min = 0x8000;

/* The program segment prefix, at the start of our segment. */
com_psp = 0;

SECTIONS
{
  . = 0x100;
  .text : {
    *(.text.start)
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : ALIGN(4) {
    com_init_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    com_init_end = .;
  }
  .data : { *(.data .data.*) }
  com_image_end = .;
  .bss (NOLOAD) : ALIGN(4) {
    com_bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(4);
    com_bss_end = .;
  }
  com_memory_needed = com_bss_end + com_stack_size + com_text_min;
  /DISCARD/ : {
    *(.eh_frame .eh_frame_hdr .comment .note .note.* .fini_array*)
  }
}

/* DOS loads at most FF00h bytes of a .COM file (64 KiB less the prefix). */
ASSERT(com_image_end - 0x100 <= 0xff00, "the program passes the .COM limit")
ASSERT(com_memory_needed <= 0xfffc,
       "code, data, stack and text space do not fit in one 64 KiB segment")

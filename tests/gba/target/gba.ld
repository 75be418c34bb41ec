/* Memory layout of the test programs: code and read-only data (the converted
   pictures among it) in the cartridge ROM, variables in the 32 KiB of IWRAM.
   EWRAM is left to the programs (decompression buffers) and to the word the
   programs set when their picture is on screen (gba.h). */
ENTRY(_start)

MEMORY {
    rom   (rx)  : ORIGIN = 0x08000000, LENGTH = 32M
    iwram (rwx) : ORIGIN = 0x03000000, LENGTH = 32K
}

/* The BIOS keeps its own variables in the last 256 bytes of IWRAM; the
   stacks grow down from below them. */
__irq_stack_top = 0x03007FA0;
__stack_top     = 0x03007F00;

SECTIONS {
    .text : {
        KEEP(*(.text.start))          /* the header must come first */
        *(.text .text.*)
        *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
        *(.rodata .rodata.*)
        . = ALIGN(4);
    } > rom

    .ARM.exidx : { *(.ARM.exidx*) } > rom

    .data : ALIGN(4) {
        __data_start = .;
        *(.data .data.*)
        . = ALIGN(4);
        __data_end = .;
    } > iwram AT > rom
    __data_load = LOADADDR(.data);

    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > iwram
}

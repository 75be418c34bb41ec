/* Memory layout of a GBA cartridge program: code and read-only data (the
   converted graphics among it) in the cartridge ROM, variables and the stacks
   in the 32 KiB of IWRAM, the C library's heap (malloc) in the 256 KiB of
   EWRAM. Used with crt0.s, which copies .data and clears .bss. */
ENTRY(_start)

MEMORY {
    rom   (rx)  : ORIGIN = 0x08000000, LENGTH = 32M
    iwram (rwx) : ORIGIN = 0x03000000, LENGTH = 32K
    ewram (rwx) : ORIGIN = 0x02000000, LENGTH = 256K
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

/* Where the C library's sbrk starts the heap, should the program call
   malloc: the start of EWRAM, growing up. */
PROVIDE(end = ORIGIN(ewram));
PROVIDE(__heap_limit = ORIGIN(ewram) + LENGTH(ewram));

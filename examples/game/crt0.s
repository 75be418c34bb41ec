@ Start-up code for a GBA cartridge program (with gba.ld): the cartridge
@ header the GBA reads at 0x08000000, then the stacks, .data copied from ROM,
@ .bss cleared, and main. A game never returns; if main does, the CPU waits in
@ a loop. Change the title and game code below to your game's.

    .section .text.start, "ax"
    .arm
    .global _start
_start:
    b       reset

    @ The boot logo. Real hardware compares it with the one in its BIOS before
    @ it starts a cartridge; the emulator starts without that check, so the
    @ bytes are left zero rather than carrying someone else's artwork.
    .fill   156, 1, 0

    @ Header fields from 0xA0 to 0xBC, which the complement check sums.
    .equ    GAME_CODE_0, 'L'
    .equ    GAME_CODE_1, 'U'
    .equ    GAME_CODE_2, 'M'
    .equ    GAME_CODE_3, 'I'
    .equ    MAKER_0, '0'
    .equ    MAKER_1, '1'
    .equ    FIXED_VALUE, 0x96         @ required by the BIOS
    .equ    VERSION, 0

    .ascii  "LUMI GAME\0\0\0"         @ game title, 12 bytes
    .byte   GAME_CODE_0, GAME_CODE_1, GAME_CODE_2, GAME_CODE_3
    .byte   MAKER_0, MAKER_1
    .byte   FIXED_VALUE
    .byte   0                         @ main unit code
    .byte   0                         @ device type
    .fill   7, 1, 0                   @ reserved
    .byte   VERSION
    @ The complement: the bytes 0xA0 to 0xBC plus this one plus 0x19 sum to 0
    @ modulo 256. The title's bytes are summed by hand here, since the
    @ assembler cannot read back what it has emitted.
    .equ    TITLE_SUM, 'L' + 'U' + 'M' + 'I' + ' ' + 'G' + 'A' + 'M' + 'E'
    .equ    HEADER_SUM, TITLE_SUM + GAME_CODE_0 + GAME_CODE_1 + GAME_CODE_2 + GAME_CODE_3 + MAKER_0 + MAKER_1 + FIXED_VALUE + VERSION
    .byte   (-(HEADER_SUM + 0x19)) & 0xFF
    .fill   2, 1, 0                   @ reserved

reset:
    @ One stack for interrupts (none are enabled, but the BIOS expects it),
    @ one for the program, which runs in system mode.
    mov     r0, #0x12                 @ IRQ mode
    msr     cpsr_c, r0
    ldr     sp, =__irq_stack_top
    mov     r0, #0x1F                 @ system mode
    msr     cpsr_c, r0
    ldr     sp, =__stack_top

    @ Initialised data lives in ROM and is copied to IWRAM, a word at a time
    @ (the linker script keeps both ends word-aligned).
    ldr     r0, =__data_load
    ldr     r1, =__data_start
    ldr     r2, =__data_end
copy_data:
    cmp     r1, r2
    ldrlo   r3, [r0], #4
    strlo   r3, [r1], #4
    blo     copy_data

    ldr     r1, =__bss_start
    ldr     r2, =__bss_end
    mov     r3, #0
clear_bss:
    cmp     r1, r2
    strlo   r3, [r1], #4
    blo     clear_bss

    @ main is Thumb code: bx switches the state from the address's low bit.
    ldr     r0, =main
    mov     lr, pc
    bx      r0
halt:
    b       halt

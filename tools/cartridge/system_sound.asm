; "bios-snd.rom": echoes every command.
REPLY_XOR: equ 0x00
        include "sound_echo.inc"

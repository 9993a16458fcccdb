; The cartridge's sound program: answers every command with its complement.
REPLY_XOR: equ 0xFF
        include "sound_echo.inc"

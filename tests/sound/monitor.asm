; A small monitor for the sound-board tests: the test pokes a request and its arguments into RAM,
; the main loop performs it and clears the request. The NMI and IRQ handlers count what they see.
req:		equ 0xF800
arg1:		equ 0xF801
arg2:		equ 0xF802
result:		equ 0xF803
result2:	equ 0xF804
nmi_mode:	equ 0xF805	; 0: count only, 1: also read the command and echo it as the reply
ctl:		equ 0xF806	; the timer control the IRQ handler writes back with the reset bits
nmi_count:	equ 0xF808
irq_count:	equ 0xF80A
a_count:	equ 0xF80C
b_count:	equ 0xF80E
nmi_cmd:	equ 0xF810
ie_flag:	equ 0xF811
buffer:		equ 0xF820
stub:		equ 0xF900

	org 0
	di
	im 1
	ld sp,0
	jp main
	ds 0x38 - $
	jp irq
	ds 0x66 - $
	jp nmi

main:
	ld a,(req)
	or a
	jr z,main
	ld hl,done
	push hl
	dec a
	add a,a
	ld e,a
	ld d,0
	ld hl,table
	add hl,de
	ld a,(hl)
	inc hl
	ld h,(hl)
	ld l,a
	jp (hl)
done:
	xor a
	ld (req),a
	jr main

table:
	dw r_out, r_in_c, r_in_n8, r_ym_lo, r_ym_hi, r_status, r_ei, r_di, r_ini, r_in_0, r_stub, r_ym_read

r_out:				; 1: OUT (arg1),arg2
	ld a,(arg1)
	ld c,a
	ld a,(arg2)
	out (c),a
	ret
r_in_c:				; 2: IN A,(C) with C = arg1, B = arg2
	ld a,(arg1)
	ld c,a
	ld a,(arg2)
	ld b,a
	in a,(c)
	ld (result),a
	ret
r_in_n8:			; 3: IN A,(0x08) with A = arg2
	ld a,(arg2)
	in a,(0x08)
	ld (result),a
	ret
r_ym_lo:			; 4: low-bank register arg1 = arg2
	di
	ld a,(arg1)
	out (4),a
	ld a,(arg2)
	out (5),a
	jr restore_ie
r_ym_hi:			; 5: high-bank register arg1 = arg2
	di
	ld a,(arg1)
	out (6),a
	ld a,(arg2)
	out (7),a
	jr restore_ie
r_status:			; 6: timer status through ports 0x04 and 0x14
	in a,(0x04)
	ld (result),a
	in a,(0x14)
	ld (result2),a
	ret
r_ei:				; 7
	ld a,1
	ld (ie_flag),a
	ei
	ret
r_di:				; 8
	di
	xor a
	ld (ie_flag),a
	ret
r_ini:				; 9: INI from C = arg1 with B = arg2 into the buffer
	ld hl,buffer
	ld a,(arg1)
	ld c,a
	ld a,(arg2)
	ld b,a
	ini
	ret
r_in_0:				; 10: IN A,(0x00)
	in a,(0x00)
	ld (result),a
	ret
r_stub:				; 11: IN A,(arg1) with A = arg2, run from RAM
	ld hl,stub
	ld (hl),0xDB
	inc hl
	ld a,(arg1)
	ld (hl),a
	inc hl
	ld (hl),0xC9
	ld a,(arg2)
	call stub
	ld (result),a
	ret
r_ym_read:			; 12: port 5 after selecting low-bank register arg1, then port 6
	di
	ld a,(arg1)
	out (4),a
	in a,(5)
	ld (result),a
	in a,(6)
	ld (result2),a
restore_ie:
	ld a,(ie_flag)
	or a
	ret z
	ei
	ret

irq:
	push af
	push bc
	push hl
	ld hl,(irq_count)
	inc hl
	ld (irq_count),hl
	in a,(4)
	ld b,a
	bit 0,b
	jr z,irq_b
	ld hl,(a_count)
	inc hl
	ld (a_count),hl
irq_b:
	bit 1,b
	jr z,irq_ack
	ld hl,(b_count)
	inc hl
	ld (b_count),hl
irq_ack:			; reset the flags seen; load bits already set keep the timers running
	ld a,b
	and 3
	rlca
	rlca
	rlca
	rlca
	ld hl,ctl
	or (hl)
	ld b,a
	ld a,0x27
	out (4),a
	ld a,b
	out (5),a
	pop hl
	pop bc
	pop af
	ei
	reti

nmi:
	push af
	push hl
	ld hl,(nmi_count)
	inc hl
	ld (nmi_count),hl
	ld a,(nmi_mode)
	or a
	jr z,nmi_done
	in a,(0x00)
	ld (nmi_cmd),a
	out (0x0C),a
nmi_done:
	pop hl
	pop af
	retn

; Our Z80 sound driver. Commands arrive by NMI and are answered at once through the reply port; the
; music runs from the YM2610's timer B interrupt: every tick takes the waiting commands, then steps
; each track. All YM2610 writes happen in that interrupt, so an address/data pair is never split.
; SYSTEM_DRIVER (set by the including file) picks the ping reply and plays song 0 after reset.
; The tables (songs, effects, instruments, samples, pitches) come from the sound data tool.

	include "protocol.inc"

; ---- RAM ----
queue:		equ 0xF800	; sixteen commands; must sit on a 256-byte boundary
q_head:		equ 0xF810	; next free entry, moved only by the NMI
q_tail:		equ 0xF811	; next entry to run, moved only by the tick
ticks:		equ 0xF812	; ticks since reset, 16 bits
status:		equ 0xF814	; bit 0 a song plays, bit 1 an effect plays
mixer:		equ 0xF815	; SSG register 7 as last written
tempo:		equ 0xF816	; timer B value in use
tracks:		equ 0xF820	; SLOTS records of T_SIZE bytes

; A track record.
T_ACTIVE:	equ 0
T_KIND:		equ 1
T_CHAN:		equ 2
T_PTR:		equ 3		; next event, two bytes
T_WAIT:		equ 5		; ticks to the next event
T_GATE:		equ 6		; ticks to the key-off of the current note, 0 for none
T_INST:		equ 7
T_VOL:		equ 8
T_ENV:		equ 9		; next SSG level, two bytes
T_ENVON:	equ 11
T_SIZE:		equ 16

SONG_SLOTS:	equ 8		; song track n in slot n
SLOTS:		equ 13		; effects: 8 FM 3, 9 SSG C, 10-11 ADPCM-A 4 and 5, 12 ADPCM-B

; Timer B load and flag enable; with 0x20 also its flag reset.
TIMER_RUN:	equ 0x0A
TIMER_ACK:	equ 0x2A

	if SYSTEM_DRIVER
PING_REPLY:	equ SND_PING_SYSTEM
	else
PING_REPLY:	equ SND_PING_CART
	endif

	org 0
	di
	im 1
	ld sp,0			; the stack grows down from the top of RAM
	jp start

	ds 0x38 - $
	jp tick

	ds 0x66 - $
	jp nmi

start:
	ld hl,0xF800		; the variables only: clearing all 2 KB would keep the 68000 waiting
	ld de,0xF801
	ld bc,tracks + SLOTS * T_SIZE - 0xF801
	ld (hl),0
	ldir
	if SYSTEM_DRIVER
	ld a,SND_CMD_SONG	; the start-up jingle, as if commanded
	ld (queue),a
	ld a,1
	ld (q_head),a
	endif
	; The NMI needs only the queue, so commands are taken from here on; they run from the first tick.
	ld a,PING_REPLY		; ready
	out (0x0C),a
	out (0x08),a		; command NMI on; a command already waiting comes now
	call silence_all
	ld d,0x22		; LFO off
	ld e,0
	call ym_lo
	ld a,DEFAULT_TB
	call set_tempo
	ld d,0x27
	ld e,TIMER_ACK
	call ym_lo
	ei
idle:
	halt
	jr idle

; ---- Command NMI: take the command, answer, queue it for the tick. Touches no YM2610 port. ----
nmi:
	push af
	push bc
	push hl
	in a,(0x00)
	ld c,a
	cp SND_CMD_PING
	jr nz,nmi_not_ping
	ld a,PING_REPLY
	jr nmi_reply
nmi_not_ping:
	cp SND_CMD_STATUS
	jr nz,nmi_check
	ld hl,q_head
	ld a,(q_tail)
	cp (hl)
	ld a,(status)
	jr z,nmi_no_wait
	or 4
nmi_no_wait:
	or SND_STATUS
	jr nmi_reply
nmi_check:
	or a
	jr z,nmi_reply		; nop: reply 0
	cp SND_CMD_STOP
	jr z,nmi_queue
	sub SND_CMD_SONG
	jr c,nmi_bad
	cp SONG_COUNT
	jr c,nmi_queue
	sub SND_CMD_EFFECT - SND_CMD_SONG
	jr c,nmi_bad
	cp EFFECT_COUNT
	jr c,nmi_queue
nmi_bad:
	ld a,SND_REPLY_BAD
	jr nmi_reply
nmi_queue:
	ld a,(q_head)
	ld l,a
	inc a
	and 15
	ld b,a
	ld a,(q_tail)
	cp b
	jr z,nmi_full
	ld h,queue >> 8
	ld (hl),c		; the entry first, then the head that shows it
	ld a,b
	ld (q_head),a
	ld a,c
	jr nmi_reply
nmi_full:
	ld a,SND_REPLY_BUSY
nmi_reply:
	out (0x0C),a
	pop hl
	pop bc
	pop af
	retn

; ---- Timer B interrupt: one tick ----
tick:
	push af
	push bc
	push de
	push hl
	push ix
	ld d,0x27		; the flag drops; the timer runs on
	ld e,TIMER_ACK
	call ym_lo
	ld hl,(ticks)
	inc hl
	ld (ticks),hl
	call run_commands
	call run_tracks
	call update_status
	pop ix
	pop hl
	pop de
	pop bc
	pop af
	ei
	reti

; At most four commands a tick, so that a burst of them cannot make the tick miss the next one.
run_commands:
	ld b,4
rc_loop:
	ld a,(q_tail)
	ld hl,q_head
	cp (hl)
	ret z
	ld l,a
	ld h,queue >> 8
	ld c,(hl)
	inc a
	and 15
	ld (q_tail),a
	ld a,c
	push bc
	call do_command
	pop bc
	djnz rc_loop
	ret

do_command:
	cp SND_CMD_STOP
	jp z,stop_all
	sub SND_CMD_SONG
	ret c
	cp SONG_COUNT
	jp c,play_song
	sub SND_CMD_EFFECT - SND_CMD_SONG
	cp EFFECT_COUNT
	jp c,play_effect
	ret

stop_all:
	ld ix,tracks
	ld b,SLOTS
	ld de,T_SIZE
stop_loop:
	ld (ix+T_ACTIVE),0
	add ix,de
	djnz stop_loop
	jp silence_all

update_status:
	ld ix,tracks
	ld b,SONG_SLOTS
	ld c,0
	call any_active
	ld b,SLOTS - SONG_SLOTS
	call any_active
	srl c			; bit 1 holds the song, bit 0 the effects: swap them
	jr nc,us_store
	set 1,c
us_store:
	ld a,c
	and 3
	ld (status),a
	ret
; c = c << 1 | (any of b records from ix active); ix moves past them
any_active:
	ld de,T_SIZE
	xor a
aa_loop:
	or (ix+T_ACTIVE)
	add ix,de
	djnz aa_loop
	sla c
	or a
	ret z
	inc c
	ret

; a = timer B value
set_tempo:
	ld (tempo),a
	ld e,a
	ld d,0x26		; takes effect at the next overflow
	jp ym_lo

; a = song number. Its tracks replace the old song's; window 3 shows its bank.
play_song:
	push af
	ld ix,tracks
	ld b,SONG_SLOTS
ps_clear:
	push bc
	call silence_slot
	ld de,T_SIZE
	add ix,de
	pop bc
	djnz ps_clear
	pop af
	ld l,a
	ld h,0
	add hl,hl
	add hl,hl
	ld de,song_table
	add hl,de
	ld a,(hl)
	in a,(0x0B)		; bank select: A goes out on the high address lines
	inc hl
	inc hl
	ld e,(hl)
	inc hl
	ld d,(hl)
	ex de,hl
	ld a,(hl)		; header: tempo, track count, tracks
	inc hl
	or a
	call nz,set_tempo
	ld b,(hl)
	inc hl
	ld ix,tracks
ps_loop:
	push bc
	call start_track
	ld de,T_SIZE
	add ix,de
	pop bc
	djnz ps_loop
	ret

; a = effect number. Each track goes to the effect slot of its channel, replacing what plays there.
play_effect:
	ld l,a
	ld h,0
	add hl,hl
	add hl,hl
	ld de,effect_table
	add hl,de
	ld a,(hl)
	in a,(0x0A)		; window 2 shows the effects' bank
	inc hl
	inc hl
	ld e,(hl)
	inc hl
	ld d,(hl)
	ex de,hl
	inc hl			; an effect keeps the tempo that runs
	ld b,(hl)
	inc hl
pe_loop:
	push bc
	ld a,(hl)
	inc hl
	ld c,(hl)
	dec hl
	call effect_slot
	push hl
	call silence_slot
	pop hl
	call start_track
	pop bc
	djnz pe_loop
	ret

; a = kind, c = channel: ix = the effect slot for it
effect_slot:
	cp KIND_ADPCM_A
	jr c,es_index		; FM 0, SSG 1
	jr nz,es_b
	ld a,c
	and 1
	add a,2
	jr es_index
es_b:
	ld a,4
es_index:
	add a,SONG_SLOTS
	push hl
	ld l,a
	ld h,0
	add hl,hl
	add hl,hl
	add hl,hl
	add hl,hl
	ld de,tracks
	add hl,de
	push hl
	pop ix
	pop hl
	ret

; hl = kind, channel, address; ix = slot. hl moves past the four bytes.
start_track:
	ld a,(hl)
	ld (ix+T_KIND),a
	inc hl
	ld a,(hl)
	ld (ix+T_CHAN),a
	inc hl
	ld a,(hl)
	ld (ix+T_PTR),a
	inc hl
	ld a,(hl)
	ld (ix+T_PTR+1),a
	inc hl
	ld (ix+T_WAIT),1	; its first events run on this tick
	ld (ix+T_GATE),0
	ld (ix+T_ENVON),0
	ld (ix+T_INST),0
	ld (ix+T_VOL),0xFF
	ld (ix+T_ACTIVE),1
	ret

run_tracks:
	ld ix,tracks
	ld b,SLOTS
rt_loop:
	push bc
	ld a,(ix+T_ACTIVE)
	or a
	call nz,track_tick
	ld de,T_SIZE
	add ix,de
	pop bc
	djnz rt_loop
	ret

track_tick:
	ld a,(ix+T_ENVON)
	or a
	call nz,ssg_envelope
	ld a,(ix+T_GATE)
	or a
	jr z,tt_wait
	dec a
	ld (ix+T_GATE),a
	call z,key_off		; a tick of silence before the next note lets it strike again
tt_wait:
	dec (ix+T_WAIT)
	ret nz
	ld l,(ix+T_PTR)
	ld h,(ix+T_PTR+1)
tt_event:
	ld a,(hl)
	inc hl
	cp EV_REST
	jr c,tt_note
	jr z,tt_rest
	cp EV_INST
	jr z,tt_inst
	cp EV_VOL
	jr z,tt_vol
	cp EV_JUMP
	jr z,tt_jump
	call key_off		; the end of the track
	ld (ix+T_ACTIVE),0
	ret
tt_inst:
	ld a,(hl)
	inc hl
	ld (ix+T_INST),a
	push hl
	call load_instrument
	pop hl
	jr tt_event
tt_vol:
	ld a,(hl)
	inc hl
	ld (ix+T_VOL),a
	jr tt_event
tt_jump:
	ld a,(hl)
	inc hl
	ld h,(hl)
	ld l,a
	jr tt_event
tt_rest:
	ld a,(hl)
	inc hl
	ld (ix+T_WAIT),a
	ld (ix+T_GATE),0
	push hl
	call key_off
	pop hl
	jr tt_store
tt_note:
	ld c,a
	ld a,(hl)
	inc hl
	ld (ix+T_WAIT),a
	dec a
	ld (ix+T_GATE),a	; key-off on the note's last tick; none for one-tick notes
	push hl
	ld a,c
	call note_on
	pop hl
tt_store:
	ld (ix+T_PTR),l
	ld (ix+T_PTR+1),h
	ret

; ---- Per-kind dispatch; ix = track ----
key_off:
	ld a,(ix+T_KIND)
	or a
	jp z,fm_key_off
	dec a
	jp z,ssg_key_off
	ret			; samples play to their end

; a = note or sample
note_on:
	ld c,a
	ld a,(ix+T_KIND)
	or a
	jp z,fm_note
	dec a
	jp z,ssg_note
	dec a
	jp z,adpcma_note
	jp adpcmb_note

load_instrument:
	ld c,a
	ld a,(ix+T_KIND)
	or a
	jp z,fm_load
	ret			; SSG notes read their instrument themselves

; Stops the channel of an active slot and frees the slot.
silence_slot:
	ld a,(ix+T_ACTIVE)
	or a
	ret z
	ld (ix+T_ACTIVE),0
	ld c,(ix+T_CHAN)
	ld a,(ix+T_KIND)
	or a
	jp z,fm_silence
	dec a
	jp z,ssg_silence
	dec a
	jp z,adpcma_silence
	jp adpcmb_silence

silence_all:
	ld c,0
sa_fm:
	push bc
	call fm_silence
	pop bc
	inc c
	ld a,c
	cp 4
	jr nz,sa_fm
	ld d,7			; SSG: tones and noise off, levels 0
	ld e,0x3F
	call ym_lo
	ld a,0x3F
	ld (mixer),a
	ld de,0x0800
	call ym_lo
	ld de,0x0900
	call ym_lo
	ld de,0x0A00
	call ym_lo
	ld de,0x00BF		; ADPCM-A: all six channels off, total level full
	call ym_hi
	ld de,0x013F
	call ym_hi
	jp adpcmb_silence

; ---- YM2610 ----
; d = register, e = value. The chip needs time after each data write: wait for its busy bit.
ym_lo:
	ld a,d
	out (4),a
	ld a,e
	out (5),a
	jr ym_wait
ym_hi:
	ld a,d
	out (6),a
	ld a,e
	out (7),a
ym_wait:
	in a,(4)
	rlca
	jr c,ym_wait
	ret

; ---- FM: voices 0-3 are the chip's channels 1, 2 (low bank) and 1, 2 (high bank) ----
; a = voice: b = channel offset in its bank, c = the bank's address port
fm_select:
	ld b,a
	and 1
	inc a
	ld c,4
	bit 1,b
	jr z,fs_low
	ld c,6
fs_low:
	ld b,a
	ret
; d = register of channel 0, e = value; b, c from fm_select
fm_out:
	ld a,d
	add a,b
	out (c),a
	inc c
	ld a,e
	out (c),a
	dec c
	jr ym_wait
; e into the four operator slots of register d
fm_out4:
	ld h,4
fo4_loop:
	call fm_out
	ld a,d
	add a,4
	ld d,a
	dec h
	jr nz,fo4_loop
	ret
; a = voice: a = its key-on code for register 0x28
fm_code:
	ld e,a
	and 1
	inc a
	bit 1,e
	ret z
	add a,4
	ret

fm_key_off:
	ld a,(ix+T_CHAN)
	call fm_code
	ld e,a
	ld d,0x28
	jp ym_lo

; c = voice: key off, fastest release, silent levels
fm_silence:
	ld a,c
	push af
	call fm_code
	ld e,a
	ld d,0x28
	call ym_lo
	pop af
	call fm_select
	ld d,0x80
	ld e,0x0F
	call fm_out4
	ld d,0x40
	ld e,0x7F
	jp fm_out4

; c = instrument: 28 operator bytes for 0x30-0x9C, then 0xB0 and 0xB4
fm_load:
	ld l,c
	ld h,0
	add hl,hl
	ld de,fm_inst_table
	add hl,de
	ld a,(hl)
	inc hl
	ld h,(hl)
	ld l,a
	ld a,(ix+T_CHAN)
	call fm_select
	ld d,0x30
fl_loop:
	ld e,(hl)
	inc hl
	call fm_out
	ld a,d
	add a,4
	ld d,a
	cp 0xA0
	jr nz,fl_loop
	ld d,0xB0
	ld e,(hl)
	inc hl
	call fm_out
	ld d,0xB4
	ld e,(hl)
	jp fm_out

; c = note
fm_note:
	ld l,c
	ld h,0
	add hl,hl
	ld de,fm_pitch
	add hl,de
	ld a,(ix+T_CHAN)
	call fm_select
	inc hl
	ld d,0xA4		; block and fnum high first: the chip latches them for the low byte
	ld e,(hl)
	call fm_out
	dec hl
	ld d,0xA0
	ld e,(hl)
	call fm_out
	ld a,(ix+T_CHAN)
	call fm_code
	or 0xF0
	ld e,a
	ld d,0x28
	jp ym_lo

; ---- SSG: channels A-C, levels stepped per tick from the instrument ----
; c = note
ssg_note:
	ld a,(ix+T_CHAN)
	add a,a
	ld d,a
	ld l,c
	ld h,0
	add hl,hl
	ld bc,ssg_pitch
	add hl,bc
	ld e,(hl)
	call ym_lo
	inc d
	inc hl
	ld e,(hl)
	call ym_lo
	ld l,(ix+T_INST)
	ld h,0
	add hl,hl
	ld bc,ssg_inst_table
	add hl,bc
	ld a,(hl)
	inc hl
	ld h,(hl)
	ld l,a			; mode, noise period, levels
	ld c,(hl)
	inc hl
	bit 1,c
	jr z,sn_levels
	ld d,6
	ld e,(hl)
	call ym_lo
sn_levels:
	inc hl
	ld (ix+T_ENV),l
	ld (ix+T_ENV+1),h
	ld a,c			; the mode's enables at channel A: tone bit 0, noise bit 3
	and 2
	add a,a
	add a,a
	ld e,a
	ld a,c
	and 1
	or e
	ld e,a
	ld d,0x09
	ld a,(ix+T_CHAN)
	or a
	jr z,sn_mix
	ld b,a
sn_shift:
	sla e
	sla d
	djnz sn_shift
sn_mix:
	ld a,(mixer)
	or d			; both off, then the mode's on: register 7 enables with 0
	xor e
	ld (mixer),a
	ld e,a
	ld d,7
	call ym_lo
	ld (ix+T_ENVON),1
	; the first level now

ssg_envelope:
	ld l,(ix+T_ENV)
	ld h,(ix+T_ENV+1)
	ld a,(hl)
	cp 0xFF
	ret z			; the last level holds
	inc hl
	ld (ix+T_ENV),l
	ld (ix+T_ENV+1),h
	ld e,a
	ld a,(ix+T_CHAN)
	add a,8
	ld d,a
	jp ym_lo

ssg_key_off:
	ld (ix+T_ENVON),0
	ld a,(ix+T_CHAN)
	add a,8
	ld d,a
	ld e,0
	jp ym_lo

; c = channel
ssg_silence:
	ld a,c
	add a,8
	ld d,a
	ld e,0
	call ym_lo
	ld d,0x09
	ld a,c
	or a
	jr z,ss_mix
	ld b,a
ss_shift:
	sla d
	djnz ss_shift
ss_mix:
	ld a,(mixer)
	or d
	ld (mixer),a
	ld e,a
	ld d,7
	jp ym_lo

; ---- ADPCM-A: channels 0-5, c = sample ----
adpcma_note:
	ld l,c
	ld h,0
	add hl,hl
	add hl,hl
	ld de,adpcma_table
	add hl,de
	ld b,(ix+T_CHAN)
	ld a,(ix+T_VOL)
	and 31
	or 0xC0			; both speakers
	ld e,a
	ld a,0x08
	add a,b
	ld d,a
	call ym_hi
	ld a,0x10		; start, then end, low byte before high
	add a,b
	ld d,a
	ld e,(hl)
	call ym_hi
	inc hl
	ld a,0x18
	add a,b
	ld d,a
	ld e,(hl)
	call ym_hi
	inc hl
	ld a,0x20
	add a,b
	ld d,a
	ld e,(hl)
	call ym_hi
	inc hl
	ld a,0x28
	add a,b
	ld d,a
	ld e,(hl)
	call ym_hi
	call channel_bit
	ld e,a
	ld d,0x00		; key on
	jp ym_hi

; b = channel: a = 1 << b
channel_bit:
	ld a,1
	inc b
cb_loop:
	dec b
	ret z
	add a,a
	jr cb_loop

; c = channel
adpcma_silence:
	ld b,c
	call channel_bit
	or 0x80			; dump
	ld e,a
	ld d,0x00
	jp ym_hi

; ---- ADPCM-B: c = sample ----
adpcmb_note:
	ld l,c
	ld h,0
	add hl,hl
	ld e,l
	ld d,h
	add hl,hl
	add hl,de		; * 6
	ld de,adpcmb_table
	add hl,de
	ld de,0x1001		; reset whatever plays
	call ym_lo
	ld de,0x11C0		; both speakers
	call ym_lo
	ld d,0x12
abn_loop:			; start, end
	ld e,(hl)
	inc hl
	call ym_lo
	inc d
	ld a,d
	cp 0x16
	jr nz,abn_loop
	ld d,0x19		; delta-N
	ld e,(hl)
	inc hl
	call ym_lo
	ld d,0x1A
	ld e,(hl)
	call ym_lo
	ld d,0x1B
	ld e,(ix+T_VOL)
	call ym_lo
	ld de,0x1080		; start
	jp ym_lo

adpcmb_silence:
	ld de,0x1001
	call ym_lo
	ld de,0x1000
	jp ym_lo

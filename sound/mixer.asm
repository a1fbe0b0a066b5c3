; The four-voice mixer: one call writes mix_samples unsigned 8-bit samples at mix_out and runs
; the sequencer's tick whenever tick_countdown runs out. Each voice's 16.16 step is not data but
; the immediate operands of two instructions of the per-sample loop (the fraction in
; `add word [voice_frac+2v], imm16`, the integer part in `adc bx, imm16`); they are built with the
; markers 666 and 1638, found by scanning this code, and rewritten while the music plays.
;
; Entry: far call at offset 0 with any DS. Saves every register it uses.
; Register use in the loop: CX samples left, ES:DI output (the output segment parked in BP while
; ES points at a sample), DX the sum, BX a voice's offset, AX the product.

        bits 16
        cpu 186
        org 0

%include "dseg.inc"

%define MARK_FRAC 666
%define MARK_INT 1638

mixer_entry:
        push ds
        push es
        pusha
        mov ax, DATA_SEG
        mov ds, ax
        cld
        les di, [mix_out]
        mov bp, es
        mov cx, [mix_samples]
        or cx, cx
        jnz sample_loop_start
        jmp mixer_done

; End of voice v's sample, reached with the new offset in BX at or past voice_end[v]. A looped
; instrument restarts exactly at its loop start; any other goes silent with step 0. An instrument
; index outside the 31 tables (255: no note yet) is taken as not looped and never indexes them.
%macro END_HANDLER 1
voice_end_%1:
        mov si, [voice_instrument + 2*%1]
        cmp si, 31
        jae .silent
        cmp byte [ins_looped + si], 0
        je .silent
        shl si, 1
        mov bx, [ins_loop_start + si]
        mov [voice_ptr + 4*%1], bx
        jmp voice_done_%1
.silent:
        xor bx, bx
        mov [voice_ptr + 4*%1], bx
        mov [voice_volume + 2*%1], bx
        mov [voice_active + %1], bl
        mov word [voice_end + 2*%1], 0FFFFh
        ; set_voice_step(v, 0, 0): the integer operand first, then the fraction
        mov word [cs:step_int_%1], bx
        mov word [cs:step_frac_%1], bx
        jmp voice_done_%1
%endmacro

        END_HANDLER 0
        END_HANDLER 1
        END_HANDLER 2
        END_HANDLER 3

sample_loop_start:
sample_loop:
        dec word [tick_countdown]
        jnz mix_voices
        push cx
        call far [sequencer_entry]
        pop cx
mix_voices:

; Voice v: take its byte times its volume into the sum, then advance by the patched step.
%macro VOICE 1
        les bx, [voice_ptr + 4*%1]
        mov al, [es:bx]
        imul byte [voice_volume + 2*%1]
%if %1 == 0
        mov dx, ax
%else
        add dx, ax
%endif
        add word [voice_frac + 2*%1], strict word MARK_FRAC
step_frac_%1 equ $ - 2
        adc bx, strict word MARK_INT
step_int_%1 equ $ - 2
        mov [voice_ptr + 4*%1], bx
        cmp bx, [voice_end + 2*%1]
        jb voice_done_%1
        jmp voice_end_%1
voice_done_%1:
%endmacro

        VOICE 0
        VOICE 1
        VOICE 2
        VOICE 3

        ; the high byte of the sum with its top bit inverted: 128 is silence
        mov al, dh
        xor al, 80h
        mov es, bp
        stosb
        dec cx
        jz mixer_done
        jmp sample_loop

mixer_done:
        popa
        pop es
        pop ds
        retf

; The patch-site scan reads 546 words from the entry, the last one a byte past the window: pad
; the image so that all of it is this code's own bytes.
%if ($ - $$) < 547
        times 547 - ($ - $$) db 0
%endif

; DOSHOLD FILE MODE SECONDS [AFTER]
; Holds FILE open read/write for SECONDS seconds, as a board's own program
; does while it works, then per MODE:
;   A  appends the DOSUSER entry at the end;
;   R  writes back every record it read at the start but the first, after
;      cutting the file to nothing (a sending program dropping what it sent);
;   N  changes nothing.
; Then it closes FILE and creates DONE.FLG, and stays AFTER seconds more (0
; if not given) with nothing open, so the host can see the file closed while
; the emulator still runs. HELD.FLG tells the host the file is open. Any
; failure leaves ERR.FLG and a nonzero errorlevel.
        org 100h
        jmp main
%include "dosio.inc"

main:
        mov si, 81h
        call next_word              ; FILE
        jc usage
        mov [file_name], bx
        call next_word              ; MODE
        jc usage
        mov al, [bx]
        and al, 0DFh                ; upper case
        mov [mode], al
        cmp al, 'A'
        je .mode
        cmp al, 'R'
        je .mode
        cmp al, 'N'
        jne usage
.mode:
        call next_word              ; SECONDS, decimal
        jc usage
        call seconds_to_ticks
        mov [ticks], ax
        mov word [linger], 0
        call next_word              ; AFTER, if given
        jc .open
        call seconds_to_ticks
        mov [linger], ax

.open:  mov ax, 3D02h               ; open read/write
        mov dx, [file_name]
        int 21h
        on_error 2
        mov [handle], ax

        cmp byte [mode], 'R'        ; R reads everything now, before the wait
        jne .held
        mov bx, [handle]
.read:  cmp word [size], BUFFER_SIZE - 4096
        mov al, 4
        ja fail                     ; more than the buffer holds
        mov ah, 3Fh
        mov cx, 4096
        mov dx, buffer
        add dx, [size]
        int 21h
        on_error 4
        add [size], ax
        or ax, ax
        jnz .read

.held:  mov dx, held_flag
        call make_flag

        mov ax, [ticks]
        call wait_ticks

.act:   mov bx, [handle]
        mov al, [mode]
        cmp al, 'A'
        jne .rewrite
        call append_entry
        jmp .close
.rewrite:
        cmp al, 'R'
        jne .close
        mov ax, 4200h               ; to the start
        xor cx, cx
        xor dx, dx
        int 21h
        on_error 5
        mov ah, 40h                 ; writing 0 bytes cuts the file there
        xor cx, cx
        int 21h
        on_error 5
        mov cx, [size]
        sub cx, ENTRY_SIZE
        jbe .close                  ; one record or none: nothing to put back
        mov ah, 40h
        mov dx, buffer + ENTRY_SIZE
        int 21h
        jc .short
        cmp ax, cx
        je .close
.short: mov al, 5                   ; a failed or short write
        jmp fail

.close: mov ah, 3Eh
        int 21h
        mov dx, done_flag
        call make_flag
        mov ax, [linger]            ; the file closed, the program still there
        call wait_ticks
        mov ax, 4C00h
        int 21h

usage:  mov al, 1
        jmp fail

held_flag db 'HELD.FLG', 0
mode      db 0
file_name dw 0
handle    dw 0
ticks     dw 0
linger    dw 0
size      dw 0
buffer:                             ; the rest of the segment, below the stack
BUFFER_SIZE equ 0F000h - buffer

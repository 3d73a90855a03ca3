; DOSAPP FILE COUNT
; Appends COUNT entries to FILE as the board's DOS programs do, each on its
; own: open FILE read/write by name (or create it when that fails), go to
; its end, write one entry, close, then wait one timer tick. The entries are
; numbered in their names, DOSBOX 000 onward, so the host can tell each one
; back. Then it creates DONE.FLG. Any failure leaves ERR.FLG and a nonzero
; errorlevel.
        org 100h
        jmp main
%include "dosio.inc"

main:
        mov si, 81h
        call next_word              ; FILE
        jc usage
        mov [file_name], bx
        call next_word              ; COUNT, decimal
        jc usage
        call decimal
        mov [count], ax

.next:  cmp word [count], 0
        je .done
        mov ax, 3D02h               ; open read/write
        mov dx, [file_name]
        int 21h
        jnc .opened
        mov ah, 3Ch                 ; not there (a delete, a clear between names): make it
        xor cx, cx
        mov dx, [file_name]
        int 21h
        on_error 2
.opened:
        mov bx, ax
        mov ax, 4202h               ; to the end
        xor cx, cx
        xor dx, dx
        int 21h
        on_error 3
        mov ah, 40h
        mov cx, ENTRY_SIZE
        mov dx, numbered
        int 21h
        on_error 4
        cmp ax, ENTRY_SIZE
        mov al, 4
        jne fail
        mov ah, 3Eh
        int 21h
        on_error 5
        call count_up
        dec word [count]
        mov ax, 1
        call wait_ticks
        jmp .next

.done:  mov dx, done_flag
        call make_flag
        mov ax, 4C00h
        int 21h

usage:  mov al, 1
        jmp fail

; The decimal number at BX in AX; anything but digits ends it.
decimal:
        xor ax, ax
.digit: mov cl, [bx]
        sub cl, '0'
        cmp cl, 9
        ja .end
        mov dx, 10
        mul dx
        add al, cl
        adc ah, 0
        inc bx
        jmp .digit
.end:   ret

; The next number in the entry's name: its three digits counted up.
count_up:
        mov di, digits + 2
.carry: inc byte [di]
        cmp byte [di], '9'
        jbe .ok
        mov byte [di], '0'
        dec di
        cmp di, digits
        jae .carry
.ok:    ret

numbered:
        db 10, 'DOSBOX '
digits  db '000'
        times 30 - 10 db 0
        slot 'C:\FILES\DOS.TXT', 35
        slot 'NO', 3
file_name dw 0
count     dw 0

; DOSNAME
; A program of a Russian board, in code page 866: reads the first entry of
; QMRL.LST and compares its name with the bytes of the name it knows
; (IVAN PETROV in Cyrillic capitals), appends an entry of its own for OLEG
; (in Cyrillic) that names the file C:\NOVOSTI.TXT (in Cyrillic capitals),
; and creates DONE.FLG. A name that differs by one byte, or any failure,
; leaves ERR.FLG and a nonzero errorlevel. (DOSBox 0.74 itself refuses to
; make a file whose name has a byte above 0x7F, so the host makes that one.)
        org 100h
        jmp main
%include "dosio.inc"

main:
        mov ax, 3D02h               ; open the list read/write
        mov dx, list_name
        int 21h
        on_error 2
        mov [list], ax
        mov bx, ax
        mov ah, 3Fh
        mov cx, 71
        mov dx, buffer
        int 21h
        on_error 4
        cmp ax, 71
        mov al, 5
        jne fail
        mov si, buffer              ; the length byte and the name, byte for byte
        mov di, ivan
        mov cx, IVAN_SIZE
        cld
        repe cmpsb
        mov al, 7
        jne fail

        mov bx, [list]              ; OLEG's entry at the list's end
        mov ax, 4202h
        xor cx, cx
        xor dx, dx
        int 21h
        on_error 3
        mov ah, 40h
        mov cx, OLEG_SIZE
        mov dx, oleg_entry
        int 21h
        on_error 3
        cmp ax, OLEG_SIZE
        mov al, 3
        jne fail
        mov ah, 3Eh
        int 21h
        mov dx, done_flag
        call make_flag
        mov ax, 4C00h
        int 21h

list_name db 'QMRL.LST', 0
; The name as the board's programs store it: its length, then its bytes.
ivan:     db 11, 88h, 82h, 80h, 8Dh, ' ', 8Fh, 85h, 92h, 90h, 8Eh, 82h
IVAN_SIZE equ $ - ivan
oleg_entry:
        db 4, 8Eh, 8Bh, 85h, 83h
        times 26 db 0
        db 14, 'C:\', 8Dh, 8Eh, 82h, 8Eh, 91h, 92h, 88h, '.TXT'
        times 21 db 0
        slot 'NO', 3
OLEG_SIZE equ $ - oleg_entry
list      dw 0
buffer:

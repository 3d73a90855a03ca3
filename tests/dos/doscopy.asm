; DOSCOPY
; Reads what the host wrote and writes back beside it, as a board's own
; program would: QMRL.LST byte for byte into DOSLST.CPY, QMRLGRP.1 into
; DOSGRP.CPY (a file that is not there is not copied), then appends the
; DOSUSER entry to QMRL.LST (creating it if need be) and creates DONE.FLG.
; Any failure leaves ERR.FLG and a nonzero errorlevel.
        org 100h
        jmp main
%include "dosio.inc"

main:
        mov si, list_name
        mov di, list_copy
        call copy_file
        mov si, group_name
        mov di, group_copy
        call copy_file

        mov ax, 3D02h               ; open read/write
        mov dx, list_name
        int 21h
        jnc .open
        mov ah, 3Ch                 ; no list yet: a new one
        xor cx, cx
        int 21h
        on_error 2
.open:  mov bx, ax
        call append_entry
        mov ah, 3Eh
        int 21h
        mov dx, done_flag
        call make_flag
        mov ax, 4C00h
        int 21h

; Copy the file named at SI into a new file named at DI; none at SI: nothing.
copy_file:
        mov ax, 3D00h               ; open for reading
        mov dx, si
        int 21h
        jc .none
        mov [source], ax
        mov ah, 3Ch
        xor cx, cx
        mov dx, di
        int 21h
        on_error 4
        mov [target], ax
.chunk: mov ah, 3Fh
        mov bx, [source]
        mov cx, 4096
        mov dx, buffer
        int 21h
        on_error 5
        or ax, ax
        jz .end
        mov cx, ax
        mov ah, 40h
        mov bx, [target]
        int 21h
        jc .short
        cmp ax, cx
        je .chunk
.short: mov al, 6                   ; a failed or short write
        jmp fail
.end:   mov ah, 3Eh
        mov bx, [source]
        int 21h
        mov ah, 3Eh
        mov bx, [target]
        int 21h
.none:  ret

list_name  db 'QMRL.LST', 0
group_name db 'QMRLGRP.1', 0
list_copy  db 'DOSLST.CPY', 0
group_copy db 'DOSGRP.CPY', 0
source     dw 0
target     dw 0
buffer:

; Test program: computes the login-key derivation for cases read from KDFIN.TXT and writes one
; lower-case hex line per case to KDFOUT.TXT. A case is four lines: "P" (PBKDF2 with the raw
; salt) or "L" (the login key of an account), then password or name, salt or password, rounds.
        org 100h
        bits 16
        cpu 386

        jmp start

%include "lib/cfgline.inc"
%include "lib/dosfile.inc"
%include "lib/hex.inc"
%include "lib/sha256.inc"
%include "lib/kdf.inc"

in_name  db 'KDFIN.TXT',0
out_name db 'KDFOUT.TXT',0
bad      db 'KDFIN.TXT unreadable',13,10,'$'

f1       dw 0, 0                ; start, length of the case's lines
f2       dw 0, 0
f3       dw 0, 0
key      times 32 db 0
out_fill dw 0

start:  mov dx,in_name
        mov di,inbuf
        mov cx,4000
        call file_load
        jc .bad
        mov si,inbuf
        mov bx,inbuf
        add bx,cx
.case:  call line_next
        jc .save
        mov al,[si]
        push ax
        mov si,di
        call line_next
        jc .save0
        mov [f1],si
        mov [f1+2],cx
        mov si,di
        call line_next
        jc .save0
        mov [f2],si
        mov [f2+2],cx
        mov si,di
        call line_next
        jc .save0
        call decimal                    ; AX = rounds
        mov si,di
        pop dx
        push si
        push bx
        cmp dl,'L'
        je .login
        push ax
        mov si,[f1]
        mov cx,[f1+2]
        mov bx,[f2]
        mov dx,[f2+2]
        pop ax
        mov di,key
        call pbkdf2
        jmp .emit
.login: mov si,[f1]
        mov cx,[f1+2]
        mov dx,[f2]
        mov bx,[f2+2]
        mov di,key
        call login_key
.emit:  mov si,key
        mov cx,32
        mov di,outbuf
        add di,[out_fill]
        call hex_encode
        add di,64
        mov word [di],0A0Dh
        add word [out_fill],66
        pop bx
        pop si
        jmp .case
.save0: pop ax
.save:  mov dx,out_name
        mov si,outbuf
        mov cx,[out_fill]
        call file_save
        mov ax,4C00h
        int 21h
.bad:   mov dx,bad
        mov ah,9
        int 21h
        mov ax,4C01h
        int 21h

; SI, CX = decimal digits. AX = value.
decimal:
        push bx
        push cx
        push dx
        push si
        xor ax,ax
        jcxz .done
.next:  mov bl,[si]
        sub bl,'0'
        cmp bl,9
        ja .done
        mov dx,10
        mul dx
        xor bh,bh
        add ax,bx
        inc si
        loop .next
.done:  pop si
        pop dx
        pop cx
        pop bx
        ret

inbuf   equ $
outbuf  equ inbuf+4002
